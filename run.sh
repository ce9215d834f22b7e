#!/usr/bin/env bash
# Installs what is missing, builds and starts the workstation program.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=true
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Only what the program needs: ./test.sh builds the tests and benchmarks.
cmake --build build --parallel "$(nproc)" --target nelvoecgviewer

exec build/src/app/nelvoecgviewer "$@"

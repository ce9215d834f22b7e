#!/usr/bin/env bash
# Installs what is missing, builds and starts the workstation program.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=true
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel "$(nproc)"

program=build/src/app/nelvoecgviewer
if [ ! -x "$program" ]; then
    echo "The build is complete, but there is no program to start yet:"
    echo "the application shell has not been written."
    exit 0
fi
exec "$program" "$@"

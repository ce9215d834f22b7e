#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
#   ./test.sh          normal build, then a second build with ASan and UBSan
#   ./test.sh --fast   normal build only
set -euo pipefail
cd "$(dirname "$0")"

fast=0
for arg in "$@"; do
    case "$arg" in
        --fast) fast=1 ;;
        *) echo "usage: $0 [--fast]" >&2; exit 2 ;;
    esac
done

./scripts/install-deps.sh

export QT_QPA_PLATFORM=offscreen
# Qt keeps a runtime folder of the account; where none is set it makes
# /tmp/runtime-<user>, which would stay behind in the temporary folder.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    export XDG_RUNTIME_DIR="$PWD/build/runtime"
    mkdir -p "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
fi
# Let ccache reuse compilations across clones of the repository.
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=true
jobs=$(nproc)

build_and_test() {
    local dir=$1
    shift
    echo "== configure $dir"
    cmake -S . -B "$dir" -G Ninja "$@"
    echo "== build $dir"
    cmake --build "$dir" --parallel "$jobs"
    echo "== test $dir"
    # Device tests talk to simulated peers over pseudo-terminals and loopback
    # with real timers; a test that fails once is run again, so a busy machine
    # is not taken for a fault (a real fault fails both times).
    ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" --no-tests=error \
        --repeat until-pass:2
}

build_and_test build -DCMAKE_BUILD_TYPE=RelWithDebInfo

if [ "$fast" -eq 0 ]; then
    # intercept_tls_get_addr=0: the leak check then reads no guessed bounds
    # of the thread-local blocks that libraries loaded later get (the print
    # support's libgnutls and libp11-kit): this runtime takes a block at 16
    # bytes past a page for one with a header before it, reads a size there
    # from whatever the heap holds, and its tracer then crashes at the exit
    # ("Tracer caught signal 11"), in one test or another as the layout of
    # the program falls. Those blocks are heap blocks the thread's own table
    # holds, so the check still finds what they point to.
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:intercept_tls_get_addr=0"
    export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
    build_and_test build-asan -DCMAKE_BUILD_TYPE=Debug -DECG_SANITIZE=ON \
        -DECG_BUILD_BENCHMARKS=OFF
fi

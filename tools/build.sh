#!/usr/bin/env bash
# Configures build/ once and builds everything there (Pilvandor.exe, the tests and their tools, the
# probes and the benches), or only the targets given (--target plv_start: what tools/start.sh needs).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/deps.sh"
build=${PLV_BUILD_DIR:-$root/build}
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" >/dev/null
fi
cmake --build "$build" -j "${PLV_BUILD_JOBS:-$(nproc)}" "$@"

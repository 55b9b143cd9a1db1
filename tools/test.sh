#!/usr/bin/env bash
# Builds and runs every test under Wine in a private prefix, on its own Xvfb display.
# Extra arguments go to ctest (for example -R app_tests).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${PLV_BUILD_DIR:-$root/build}
"$root/tools/build.sh"
# Absolute: ctest runs each program in a folder of its own.
build=$(cd "$build" && pwd)
# shellcheck source=wine/world.sh
. "$root/tools/wine/world.sh"
# This world makes the template and serves the scripts' own tests; every test program then runs
# in a world of its own (tools/wine/wine-run), several at once.
PLV_OWN_XVFB=1 plv_world_up "$build"
PLV_WORLD_PER_TEST=1 PLV_WORLD_BUILD="$build" \
    ctest --test-dir "$build" --output-on-failure -j "${PLV_TEST_JOBS:-3}" "$@"

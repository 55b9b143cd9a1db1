#!/usr/bin/env bash
# Builds and runs every test under Wine in a private prefix, on its own Xvfb display.
# Extra arguments go to ctest (for example -R app_tests).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${PLV_BUILD_DIR:-$root/build}
"$root/tools/build.sh"
# shellcheck source=wine/world.sh
. "$root/tools/wine/world.sh"
PLV_OWN_XVFB=1 plv_world_up "$build"
ctest --test-dir "$build" --output-on-failure "$@"

#!/usr/bin/env bash
# Runs the focus probe (focus-probe.cpp) in a Wine world of its own, with no program of the menu's.
# Usage: tools/wine/focus-probe.sh BUILD_DIR [TRIES] [double]
set -eu
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=world.sh
. "$here/world.sh"
build=${1:?usage: focus-probe.sh BUILD_DIR [TRIES]}
PLV_OWN_XVFB=1 plv_world_up "$build"
"$PLV_WINE_RUN" "$build/plv_focus_probe.exe" "${2:-20}" ${3:+"$3"}

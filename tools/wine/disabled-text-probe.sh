#!/usr/bin/env bash
# Runs the disabled-text probe (disabled-text-probe.cpp) in a Wine world of its own, with no program of the
# menu's, and leaves its picture at PICTURE (build/disabled-text-probe.bmp unless given).
# Usage: tools/wine/disabled-text-probe.sh BUILD_DIR [PICTURE]
set -eu
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=world.sh
. "$here/world.sh"
build=$(cd "${1:?usage: disabled-text-probe.sh BUILD_DIR [PICTURE]}" && pwd)
picture=${2:-$build/disabled-text-probe.bmp}
PLV_OWN_XVFB=1 plv_world_up "$build"
cd "$(dirname "$picture")"
"$PLV_WINE_RUN" "$build/plv_disabled_text_probe.exe" "$(basename "$picture")"

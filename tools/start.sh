#!/usr/bin/env bash
# Builds Pilvandor.exe and starts it under Wine, in the shell desktop of a private prefix kept in
# build/wine/start, on Xvfb when there is no display. Extra arguments go to Pilvandor.exe.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${PLV_BUILD_DIR:-$root/build}
"$root/tools/build.sh"
# shellcheck source=wine/world.sh
. "$root/tools/wine/world.sh"
plv_world_up "$build" "$build/wine/start"
args=("$@")
[ ${#args[@]} -eq 0 ] && args=(-test version)
case "${args[0],,}" in
-test | -setup | -power | -hook | -float) ;;
*)
    # A menu start. On Windows the menu runs the hook host's start-up task; Wine's Task
    # Scheduler cannot run tasks, so the host is started here first (it ends with the world).
    # Wine's token is always elevated: the menu is told it already runs at the user's level.
    "$root/tools/wine/wine-run" "$build/Pilvandor.exe" -hook &
    sleep 1
    args=(-deelevated "${args[@]}")
    ;;
esac
"$root/tools/wine/wine-run" "$build/Pilvandor.exe" "${args[@]}"

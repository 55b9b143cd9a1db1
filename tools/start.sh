#!/usr/bin/env bash
# Builds Pilvandor.exe (with the data beside it and the tools of its Wine world, not the tests) and
# starts it under Wine, in the shell desktop of a private prefix kept in build/wine/start. Without
# arguments it opens the floating menu (-float -deelevated: every Wine process counts as elevated).
# On the user's display the window stays until it is closed; without a display it runs on Xvfb, a
# screenshot of the screen is saved and its path printed, and the program is ended. Extra arguments
# go to Pilvandor.exe instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${PLV_BUILD_DIR:-$root/build}
# Said before anything is installed or compiled, so that a first start's silence is not taken for a hang.
[ -f "$build/Pilvandor.exe" ] ||
    echo "start: the first build takes some minutes (the program only: tools/test.sh builds the tests)" >&2
"$root/tools/build.sh" --target plv_start
# Wine takes only an absolute prefix path, and PLV_BUILD_DIR may be relative.
build=$(cd "$build" && pwd)
own_display=
[ -z "${DISPLAY:-}" ] && own_display=1
# shellcheck source=wine/world.sh
. "$root/tools/wine/world.sh"
plv_world_up "$build" "$build/wine/start"
# Once per prefix, a Start menu as a new user would have one: Wine's own programs, some in
# folders, so that there is something to show, search and start.
if [ ! -f "$WINEPREFIX/.plv-start-menu" ]; then
    "$root/tools/wine/wine-run" "$build/plv_wine_shortcuts.exe" \
        'Notepad.lnk=C:\windows\system32\notepad.exe' \
        'Accessories\WordPad.lnk=C:\Program Files\Windows NT\Accessories\wordpad.exe' \
        'Accessories\Command Prompt.lnk=C:\windows\system32\cmd.exe' \
        'System Tools\Registry Editor.lnk=C:\windows\regedit.exe' \
        'System Tools\Task Manager.lnk=C:\windows\system32\taskmgr.exe' \
        'System Tools\Control Panel.lnk=C:\windows\system32\control.exe' \
        'Explorer.lnk=C:\windows\explorer.exe' \
        'Wine configuration.lnk=C:\windows\system32\winecfg.exe'
    touch "$WINEPREFIX/.plv-start-menu"
fi
args=("$@")
if [ ${#args[@]} -eq 0 ]; then
    args=(-float -deelevated)
    echo "start: the floating menu (Escape ends it); tools/start.sh -deelevated starts the menu" \
        "that the Windows key and Ctrl+Esc open" >&2
fi
menu_start=
case "${args[0],,}" in
-test | -setup | -power | -hook | -float) ;;
*)
    menu_start=1
    # A menu start. On Windows the menu runs the hook host's start-up task; Wine's Task
    # Scheduler cannot run tasks, so a host is started here first, and again whenever it ends
    # while a menu runs (a menu restarted by a language change, a restore or a merge).
    # Wine's token is always elevated: the menu is told it already runs at the user's level.
    plv_keep_host "$build/Pilvandor.exe"
    sleep 1
    [[ " ${args[*],,} " == *" -deelevated "* ]] || args=(-deelevated "${args[@]}")
    ;;
esac
if [ -z "$own_display" ]; then
    status=0
    "$root/tools/wine/wine-run" "$build/Pilvandor.exe" "${args[@]}" || status=$?
    # A menu that restarted itself goes on as a new copy: the world stays while a menu runs.
    while plv_menu_runs; do sleep 1; done
    exit "$status"
fi

# On Xvfb nobody sees the window: keep a picture of it instead, once the window is shown and its
# paint has settled (two pictures a moment apart are the same), not a fixed time after it exists: on
# a busy machine the first paint of a new prefix comes seconds later.
# A menu start waits hidden for the Windows key: it is typed once the host has the menu's answer
# (the log's lines from this start on).
log=$(find "$WINEPREFIX/drive_c/users" -name menu_mode.log 2>/dev/null | head -n 1)
mark=$([ -n "$log" ] && wc -l <"$log" || echo 0)
"$root/tools/wine/wine-run" "$build/Pilvandor.exe" "${args[@]}" &
program=$!
shot="$build/start-screenshot.png"
last=$(mktemp --suffix=.png)
# Beside the world's own ending, which this trap must not replace.
trap 'rm -f "$last"; plv_world_down' EXIT
shown=
typed=
deadline=$((SECONDS + 120))
while [ "$SECONDS" -lt "$deadline" ]; do
    kill -0 "$program" 2>/dev/null || break
    if [ -z "$shown" ] && xdotool search --onlyvisible --name '^TAVIK Start Menu$' >/dev/null 2>&1; then
        shown=1
    fi
    if [ -n "$menu_start" ] && [ -z "$shown$typed" ]; then
        [ -n "$log" ] || log=$(find "$WINEPREFIX/drive_c/users" -name menu_mode.log 2>/dev/null | head -n 1)
        if [ -n "$log" ] && tail -n +"$((mark + 1))" "$log" | grep -qF "armed (ui ready)"; then
            xdotool key super
            typed=1
        fi
    fi
    if [ -n "$shown" ]; then
        import -window root "$shot"
        if cmp -s "$shot" "$last"; then
            echo "screenshot: $shot"
            kill "$program" 2>/dev/null || true
            wait "$program" 2>/dev/null || true
            exit 0
        fi
        cp "$shot" "$last"
        sleep 0.3
        continue
    fi
    sleep 0.1
done
if kill -0 "$program" 2>/dev/null; then
    echo "start: no window \"TAVIK Start Menu\" was shown and painted within two minutes" >&2
    kill "$program" 2>/dev/null || true
    wait "$program" 2>/dev/null || true
    exit 1
fi
set +e
wait "$program"

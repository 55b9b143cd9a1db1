#!/usr/bin/env bash
# Tests of the build and test scripts themselves: a missing command stops the run early with one
# line that names it, the start builds the program and its Wine world's tools and nothing of the
# tests, a start without a display shows the menu and leaves nothing running, Xvfb finds a free
# display where another server holds one through an abstract socket only, a template interrupted
# half-way is built again, not reused, the run script's hook host comes back for a menu that
# restarted itself, and a menu is known as one while it still reads as Wine's loader.
# Run by ctest inside a test world; BUILD is the build tree.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:?usage: tools-test.sh BUILD_DIR}
scratch=$(mktemp -d)
cleanup() {
    [ -n "${squatter:-}" ] && kill "$squatter" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT

passed=0 failed=0
check() { # check NAME CONDITION-STATUS [DETAIL]
    if [ "$2" -eq 0 ]; then
        passed=$((passed + 1)); echo "ok: $1"
    else
        failed=$((failed + 1)); echo "FAILED: $1${3:+ ($3)}"
    fi
}

# A PATH of every command but wineserver: the test command stops before it builds anything.
mkdir -p "$scratch/bin"
for dir in /usr/local/bin /usr/bin /bin; do
    for f in "$dir"/*; do
        n=${f##*/}
        [ "$n" = wineserver ] || [ -e "$scratch/bin/$n" ] || ln -s "$f" "$scratch/bin/$n" 2>/dev/null
    done
done
out=$(PATH="$scratch/bin" PLV_BUILD_DIR="$scratch/build" "$root/tools/test.sh" 2>&1 >/dev/null)
status=$?
[ "$status" -ne 0 ] && [ "$out" = "deps: wineserver not found; install the package wine" ]
check "a missing wineserver stops the test command with one line" $? "status $status: $out"
[ ! -e "$scratch/build" ]
check "nothing is built when a command is missing" $?

# What tools/start.sh builds: the program, the data beside it and the tools of its Wine world; no
# other program and nothing of the tests, which a first start would otherwise wait for.
commands=$(ninja -C "$build" -t commands plv_start 2>&1)
status=$?
programs=$(grep -oE ' -o [^ ]+\.exe' <<<"$commands" | sed 's/^ -o //' | LC_ALL=C sort | tr '\n' ' ')
[ "$status" -eq 0 ] && [ "$programs" = "Pilvandor.exe plv_wine_keeper.exe plv_wine_shortcuts.exe " ] &&
    grep -qF "copy_directory $root/Weather " <<<"$commands" &&
    grep -qF "copy_directory $root/Backgrounds " <<<"$commands"
check "the start builds the program, its data and its Wine world's tools" $? "status $status: $programs"
tested=$(grep -F -e "$root/tests/" -e "$root/bench/" -e googletest <<<"$commands")
[ -z "$tested" ]
check "the start builds nothing of the tests" $? "$(grep -oE '[^ ]+$' <<<"$tested" | head -n 3 | tr '\n' ' ')"

# Without a display, a menu start (the one the Windows key opens) leaves a picture of the menu, shown by
# the Windows key the script types itself, and nothing running: its Xvfb, wineserver, keeper and host
# end with it. Each process it started carries a mark in its environment.
mark="plv-start-test-$$"
out=$(env -u DISPLAY PLV_START_MARK="$mark" PLV_BUILD_DIR="$build" timeout 240 "$root/tools/start.sh" -deelevated 2>&1)
status=$?
left=
for pid in $(pgrep -f .); do
    { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qxF "PLV_START_MARK=$mark" && left="$left $pid"
done
[ "$status" -eq 0 ] && grep -qxF "screenshot: $build/start-screenshot.png" <<<"$out"
check "a start without a display shows the menu on the Windows key and saves its picture" $? "status $status: $out"
[ -z "$left" ]
check "a start without a display leaves nothing running" $? "left:$left"
for pid in $left; do kill -9 "$pid" 2>/dev/null; done

# Another X server on the lowest free display, its socket file hidden in a /tmp of its own.
# shellcheck source=../../tools/wine/world.sh
. "$root/tools/wine/world.sh"
if unshare -m true 2>/dev/null; then
    unshare -m sh -c 'mount -t tmpfs tmpfs /tmp && exec Xvfb -displayfd 3 -nolisten tcp 3>&1 2>/dev/null' \
        >"$scratch/squatter" &
    squatter=$!
    for _ in $(seq 1 200); do [ -s "$scratch/squatter" ] && break; sleep 0.05; done
    taken=$(head -n 1 "$scratch/squatter")
    # A socket file of that number may still lie here, left by a server that ended without removing
    # it: the squatter's abstract socket is what must keep our Xvfb away, with or without it.
    [ -n "$taken" ]
    check "the other server holds a display through its abstract socket" $? "no display number"
    (
        unset DISPLAY
        plv_start_xvfb || exit 1
        trap 'kill $PLV_XVFB_PID' EXIT
        [ "$DISPLAY" != ":$taken" ] && xdotool getdisplaygeometry >/dev/null
    )
    check "Xvfb comes up on another display and answers" $?
    kill "$squatter"; wait "$squatter" 2>/dev/null; squatter=
else
    echo "skipped: the abstract-socket display case needs unshare -m (root)"
fi

# A template whose wineboot is killed half-way leaves nothing that passes for a template. Only the
# processes of this template's prefix are killed: other worlds may be booting at the same time.
kill_template_wineboot() {
    local pid killed=1
    for pid in $(pgrep -f wineboot); do
        if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "WINEPREFIX=$scratch/template"; then
            kill "$pid" 2>/dev/null && killed=0
        fi
    done
    return $killed
}
(
    plv_make_template "$scratch/template" "$build/plv_wine_keeper.exe" >/dev/null 2>&1 &
    maker=$!
    for _ in $(seq 1 600); do
        [ -d "$scratch/template/drive_c/windows" ] && kill_template_wineboot && break
        sleep 0.05
    done
    wait "$maker"
)
status=$?
[ "$status" -ne 0 ] && [ ! -e "$scratch/template/.plv-template-ready" ]
check "an interrupted template build fails and leaves no ready mark" $? "status $status"
plv_make_template "$scratch/template" "$build/plv_wine_keeper.exe" 2>/dev/null
[ "$(cat "$scratch/template/.plv-template-ready" 2>/dev/null)" = "$PLV_TEMPLATE_VERSION" ] &&
    [ -f "$scratch/template/drive_c/windows/system32/kernel32.dll" ]
check "the next run builds the template again" $?
WINEPREFIX="$scratch/template" wineserver -k 2>/dev/null

# The run script's hook host under Wine: a menu that restarts itself (a new copy with -restarted,
# the old one gone) gets a host again, as the start-up task gives it one on Windows; when no menu is
# left, the keeper ends. Only this test's own processes are ended, by their pids.
PLV_WINE_RUN="$root/tools/wine/wine-run"
exe="$build/Pilvandor.exe"
log=
log_lines() { # the log's line count, or 0
    [ -n "$log" ] || log=$(find "$WINEPREFIX/drive_c/users" -name menu_mode.log 2>/dev/null | head -n 1)
    [ -n "$log" ] && wc -l <"$log" || echo 0
}
wait_log() { # wait_log FROM-LINE TEXT: true once a line after FROM-LINE holds TEXT (60 s at most)
    for _ in $(seq 1 300); do
        log_lines >/dev/null
        [ -n "$log" ] && tail -n +"$(($1 + 1))" "$log" | grep -qF "$2" && return 0
        sleep 0.2
    done
    return 1
}
windows_pid() { # the Linux pid of this prefix's Pilvandor.exe started with the argument $1
    local pid
    for pid in $(pgrep -i -f 'pilvandor\.exe'); do
        { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" || continue
        { tr '\0' '\n' <"/proc/$pid/cmdline"; } 2>/dev/null | sed -n 2p | grep -qixF -- "$1" && echo "$pid"
    done
}
mark=$(log_lines)
plv_keep_host "$exe"
"$PLV_WINE_RUN" "$exe" -deelevated >/dev/null 2>&1 &
wait_log "$mark" "armed (ui ready)"
check "the kept host serves the first menu" $? "$(tail -n 5 "$log" 2>/dev/null)"
plv_menu_runs
check "a menu runs, and only this prefix's are counted" $?
first=$(windows_pid -deelevated)
mark=$(log_lines)
"$PLV_WINE_RUN" "$exe" -restarted -deelevated >/dev/null 2>&1 &
for _ in $(seq 1 100); do [ -n "$(windows_pid -restarted)" ] && break; sleep 0.1; done
for pid in $first; do kill -9 "$pid"; done
wait_log "$mark" "disarmed (ui gone)" && wait_log "$mark" "armed (ui ready)"
check "the restarted menu finds a host again" $? "$(tail -n +"$((mark + 1))" "$log" 2>/dev/null | tail -n 8)"
! tail -n +"$((mark + 1))" "$log" | grep -qF "no host and"
check "the restarted menu never gave up on the host" $?
for pid in $(windows_pid -restarted); do kill -9 "$pid"; done
for _ in $(seq 1 150); do kill -0 "$PLV_HOST_KEEPER_PID" 2>/dev/null || break; sleep 0.2; done
! kill -0 "$PLV_HOST_KEEPER_PID" 2>/dev/null
check "with no menu left the keeper ends with its host" $?
kill "$PLV_HOST_KEEPER_PID" 2>/dev/null
for pid in $(windows_pid -hook); do kill -9 "$pid"; done

# A menu that restarts itself reads, in its first moments, as Wine's loader with the program after it;
# it is a menu all the same, and a host still is not. Stand-ins under that name hold the place of each.
printf 'trap "kill \\$!; exit" TERM\nsleep 60 &\nwait\n' >"$scratch/Pilvandor.exe"
loader_menu() { # loader_menu ARG: a stand-in whose command line is ".../wine64 .../Pilvandor.exe ARG"
    bash -c 'exec -a /usr/lib/wine/wine64 bash "$0" "$1"' "$scratch/Pilvandor.exe" "$1" &
}
loader_menu -hook
standin=$!
for _ in $(seq 1 50); do grep -qF wine64 "/proc/$standin/cmdline" 2>/dev/null && break; sleep 0.1; done
! plv_menu_runs
check "a host under the loader's name is no menu" $?
kill "$standin"; wait "$standin" 2>/dev/null
loader_menu -restarted
standin=$!
for _ in $(seq 1 50); do grep -qF wine64 "/proc/$standin/cmdline" 2>/dev/null && break; sleep 0.1; done
plv_menu_runs
check "a restarting menu under the loader's name is a menu" $?
kill "$standin"; wait "$standin" 2>/dev/null

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]

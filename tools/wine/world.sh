# The Wine world of one run: a private prefix copied from a template, Xvfb, a persistent
# wineserver and a virtual desktop named "shell" (it has a taskbar with a Start button) held
# open by a small keeper program. Source this file, then call plv_world_up BUILD_DIR; the
# EXIT trap it sets ends exactly what it started, also when a test fails or times out.

plv_log() { echo "wine-world: $*" >&2; }

# Xvfb picks the first display it can really listen on and writes its number to a file
# descriptor: guessing from socket files fails where another server holds a display through an
# abstract socket only (a container or chroot with its own /tmp).
plv_start_xvfb() {
    local numberFile
    numberFile=$(mktemp) || { plv_log "cannot make a temporary file for Xvfb's display number"; return 1; }
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$numberFile" >/dev/null 2>&1 &
    PLV_XVFB_PID=$!
    local i n=
    for i in $(seq 1 200); do
        n=$(head -n 1 "$numberFile")
        [ -n "$n" ] && [ "$(wc -l <"$numberFile")" -ge 1 ] && break
        n=
        kill -0 "$PLV_XVFB_PID" 2>/dev/null || break
        sleep 0.05
    done
    rm -f "$numberFile"
    if [ -z "$n" ]; then
        if kill -0 "$PLV_XVFB_PID" 2>/dev/null; then
            plv_log "Xvfb did not start: no display number within 10 s"
        else
            local status=0
            wait "$PLV_XVFB_PID" || status=$?
            plv_log "Xvfb did not start: it exited with status $status"
            PLV_XVFB_PID=
        fi
        return 1
    fi
    export DISPLAY=":$n"
}

# A ready prefix is built once per build tree and copied for each run: booting one takes
# over ten seconds, copying it under two. The ready mark holds the version of the recipe below, so
# a template made by an older recipe, or left half-made by an interrupted run, is built again.
PLV_TEMPLATE_VERSION=3

# plv_make_template TEMPLATE KEEPER_EXE
plv_make_template() {
    local template=$1
    [ "$(cat "$template/.plv-template-ready" 2>/dev/null)" = "$PLV_TEMPLATE_VERSION" ] && return 0
    plv_log "building the Wine prefix template (once per build tree)"
    rm -rf "$template"
    mkdir -p "$template"
    touch "$template/.plv-private"
    if ! plv_fill_template "$template" "$2"; then
        # Nothing half-made may pass for a template at the next run.
        WINEPREFIX="$template" wineserver -k 2>/dev/null
        WINEPREFIX="$template" timeout 20 wineserver -w 2>/dev/null
        rm -rf "$template"
        return 1
    fi
    echo "$PLV_TEMPLATE_VERSION" >"$template/.plv-template-ready"
}

# In a subshell of its own: the template's WINEPREFIX must not leak into the run.
plv_fill_template() (
    template=$1 keeper=$2
    export WINEPREFIX="$template" WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
    wineboot -i >/dev/null 2>&1 || { plv_log "template: wineboot -i failed (status $?)"; return 1; }
    wineserver -w || { plv_log "template: wineserver -w failed (status $?)"; return 1; }
    [ -f "$template/drive_c/windows/system32/kernel32.dll" ] ||
        { plv_log "template: wineboot made no drive_c/windows/system32"; return 1; }
    # Stable window pictures: Wine's own Tahoma and Marlett instead of the host's substitutes.
    cp /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf \
       /usr/share/wine/fonts/marlett.ttf "$template/drive_c/windows/Fonts/" ||
        { plv_log "template: copying Wine's fonts failed"; return 1; }
    # Every plain "wine x.exe" then runs inside the desktop "shell", with its taskbar,
    # and keeps its standard output.
    for key in "HKCU\\Software\\Wine\\Explorer /v Desktop /d shell" \
               "HKCU\\Software\\Wine\\Explorer\\Desktops /v shell /d 1280x800"; do
        # shellcheck disable=SC2086
        wine reg add $key /f >/dev/null 2>&1 || { plv_log "template: reg add $key failed"; return 1; }
    done
    # A crash ends the crashed program at once with a failing exit code: winedbg --auto, Wine's
    # default debugger, would hold it (and the test run waiting for it) until the time-out.
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger \
        /d "\"Z:${keeper//\//\\}\" crashed %ld %ld" /f >/dev/null 2>&1 ||
        { plv_log "template: setting the crash debugger failed"; return 1; }
    wineserver -k 2>/dev/null
    wineserver -w || { plv_log "template: wineserver -w failed (status $?)"; return 1; }
)

# plv_menu_runs: whether a menu of the program runs in this world's prefix: Pilvandor.exe started
# without -hook, -test, -setup or -power, floating or not. Other worlds' programs are not counted.
plv_menu_runs() {
    local pid args arg0 first
    for pid in $(pgrep -i -f 'pilvandor\.exe' 2>/dev/null); do
        # A process may end between the listing and the reading: the shell's own message is kept quiet too.
        { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" || continue
        args=$({ tr '\0' '\n' <"/proc/$pid/cmdline"; } 2>/dev/null) || continue
        # In its first moments a Wine process still reads as its loader with the program after it
        # (".../wine64 Z:\...\Pilvandor.exe -restarted"): a menu restarting itself must count then too.
        case "$(head -n 1 <<<"$args")" in
        wine | wine64 | */wine | */wine64 | *wine*-preloader) args=$(tail -n +2 <<<"$args") ;;
        esac
        arg0=$(head -n 1 <<<"$args")
        first=$(sed -n 2p <<<"$args")
        case "${arg0,,}" in *pilvandor.exe) ;; *) continue ;; esac
        case "${first,,}" in -hook | -test | -setup | -power) continue ;; esac
        return 0
    done
    return 1
}

# plv_keep_host EXE: keeps a hook host (EXE -hook) for the menus of this world, in the background
# until plv_world_down. On Windows a menu that finds no host runs the host's start-up task; Wine's
# Task Scheduler cannot run it, so the host is started here before the first menu, and again at
# once when it ends while a menu runs: a menu that restarted itself (after a language change, a
# restore or a merge) ended the old host, and the new menu waits for the host begun here.
plv_keep_host() {
    local exe=$1
    (
        host=''
        trap '[ -n "$host" ] && kill "$host" 2>/dev/null; exit 0' TERM
        while :; do
            "$PLV_WINE_RUN" "$exe" -hook >/dev/null 2>&1 &
            host=$!
            status=0
            wait "$host" || status=$?
            host=''
            # 3: the old host still holds its place while it ends.
            [ "$status" -eq 3 ] && sleep 0.2
            plv_menu_runs || exit 0
        done
    ) &
    PLV_HOST_KEEPER_PID=$!
}

plv_world_down() {
    local rc=$?
    # First, or it would start a host again in a world going down.
    if [ -n "${PLV_HOST_KEEPER_PID:-}" ]; then
        kill "$PLV_HOST_KEEPER_PID" 2>/dev/null || true
        wait "$PLV_HOST_KEEPER_PID" 2>/dev/null || true
        PLV_HOST_KEEPER_PID=
    fi
    if [ -n "${PLV_KEEPER_PID:-}" ]; then
        "$PLV_WINE_RUN" "$PLV_KEEPER" quit >/dev/null 2>&1 || true
        for _ in $(seq 1 40); do kill -0 "$PLV_KEEPER_PID" 2>/dev/null || break; sleep 0.05; done
        kill "$PLV_KEEPER_PID" 2>/dev/null || true
    fi
    if [ -n "${PLV_WINESERVER_UP:-}" ]; then
        wineserver -k 2>/dev/null || true
        timeout 20 wineserver -w 2>/dev/null || true
    fi
    if [ -n "${PLV_XVFB_PID:-}" ]; then
        kill "$PLV_XVFB_PID" 2>/dev/null || true
        wait "$PLV_XVFB_PID" 2>/dev/null || true
    fi
    if [ -n "${PLV_RUN_PREFIX:-}" ] && [ -z "${PLV_KEEP_PREFIX:-}" ]; then
        rm -rf "$PLV_RUN_PREFIX"
    fi
    PLV_KEEPER_PID= PLV_WINESERVER_UP= PLV_XVFB_PID= PLV_RUN_PREFIX=
    return $rc
}

# plv_world_up BUILD_DIR [PREFIX]: without PREFIX a fresh copy of the template serves this run
# and is deleted at the end; with PREFIX that prefix is kept between runs.
plv_world_up() {
    local build prefix=${2:-}
    build=$(cd "$1" && pwd) || return 1
    local here
    here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
    PLV_WINE_RUN="$here/wine-run"
    PLV_KEEPER="$build/plv_wine_keeper.exe"
    [ -f "$PLV_KEEPER" ] || { plv_log "missing $PLV_KEEPER (build first)"; return 1; }
    trap plv_world_down EXIT
    trap 'exit 130' INT TERM

    if [ -z "${DISPLAY:-}" ] || [ -n "${PLV_OWN_XVFB:-}" ]; then
        plv_start_xvfb || return 1
    fi
    plv_make_template "$build/wine/template" "$PLV_KEEPER" || return 1
    if [ -z "$prefix" ]; then
        PLV_RUN_PREFIX="$build/wine/run-$$"
        prefix=$PLV_RUN_PREFIX
        rm -rf "$prefix"
        cp -a "$build/wine/template" "$prefix" || { plv_log "copying the template to $prefix failed"; return 1; }
    elif [ ! -f "$prefix/.plv-template-ready" ]; then
        rm -rf "$prefix"
        if ! cp -a "$build/wine/template" "$prefix"; then
            rm -rf "$prefix"
            plv_log "copying the template to $prefix failed"
            return 1
        fi
    fi
    export WINEPREFIX="$prefix" WINEDEBUG=-all
    wineserver -p || { plv_log "wineserver did not start"; return 1; }
    PLV_WINESERVER_UP=1

    rm -f "$prefix/drive_c/plv-keeper.ready"
    "$PLV_WINE_RUN" "$PLV_KEEPER" >/dev/null 2>&1 &
    PLV_KEEPER_PID=$!
    local i
    for i in $(seq 1 400); do
        [ -f "$prefix/drive_c/plv-keeper.ready" ] && break
        kill -0 "$PLV_KEEPER_PID" 2>/dev/null || break
        sleep 0.05
    done
    [ -f "$prefix/drive_c/plv-keeper.ready" ] && return 0
    if kill -0 "$PLV_KEEPER_PID" 2>/dev/null; then
        plv_log "the shell desktop did not come up within 20 s"
    else
        local status=0
        wait "$PLV_KEEPER_PID" || status=$?
        plv_log "the shell desktop did not come up: the keeper exited with status $status"
        PLV_KEEPER_PID=
    fi
    return 1
}

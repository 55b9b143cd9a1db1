# The Wine world of one run: a private prefix copied from a template, Xvfb, a persistent
# wineserver and a virtual desktop named "shell" (it has a taskbar with a Start button) held
# open by a small keeper program. Source this file, then call plv_world_up BUILD_DIR; the
# EXIT trap it sets ends exactly what it started, also when a test fails or times out.

plv_log() { echo "wine-world: $*" >&2; }

plv_free_display() {
    local n
    for n in $(seq 90 190); do
        if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
            echo "$n"; return 0
        fi
    done
    return 1
}

plv_start_xvfb() {
    local n
    n=$(plv_free_display) || { plv_log "no free X display"; return 1; }
    Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
    PLV_XVFB_PID=$!
    local i
    for i in $(seq 1 100); do
        [ -e "/tmp/.X11-unix/X$n" ] && break
        sleep 0.05
    done
    [ -e "/tmp/.X11-unix/X$n" ] || { plv_log "Xvfb did not start"; return 1; }
    export DISPLAY=":$n"
}

# A ready prefix is built once per build tree and copied for each run: booting one takes
# over ten seconds, copying it under two.
plv_make_template() {
    local template=$1
    [ -f "$template/.plv-template-ready" ] && return 0
    plv_log "building the Wine prefix template (once per build tree)"
    rm -rf "$template"
    mkdir -p "$template"
    touch "$template/.plv-private"
    (
        export WINEPREFIX="$template" WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
        wineboot -i >/dev/null 2>&1
        wineserver -w
        # Stable window pictures: Wine's own Tahoma and Marlett instead of the host's substitutes.
        cp /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf \
           /usr/share/wine/fonts/marlett.ttf "$template/drive_c/windows/Fonts/"
        # Every plain "wine x.exe" then runs inside the desktop "shell", with its taskbar,
        # and keeps its standard output.
        wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d shell /f >/dev/null 2>&1
        wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v shell /d 1280x800 /f >/dev/null 2>&1
        wineserver -k 2>/dev/null
        wineserver -w
    ) || return 1
    [ -f "$template/drive_c/windows/system32/kernel32.dll" ] || { plv_log "wineboot failed"; return 1; }
    touch "$template/.plv-template-ready"
}

plv_world_down() {
    local rc=$?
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
    plv_make_template "$build/wine/template" || return 1
    if [ -z "$prefix" ]; then
        PLV_RUN_PREFIX="$build/wine/run-$$"
        rm -rf "$PLV_RUN_PREFIX"
        cp -a "$build/wine/template" "$PLV_RUN_PREFIX"
        prefix=$PLV_RUN_PREFIX
    elif [ ! -f "$prefix/.plv-template-ready" ]; then
        rm -rf "$prefix"
        cp -a "$build/wine/template" "$prefix"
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
    [ -f "$prefix/drive_c/plv-keeper.ready" ] || { plv_log "the shell desktop did not come up"; return 1; }
}

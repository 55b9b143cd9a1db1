#!/usr/bin/env bash
# Installs what the build and the tests need, when it is missing (Debian 12, as root or with sudo).
# Each need is checked by what the scripts use (a command or a file), not by package alone: a
# machine can hold wine64 without the package wine, which brings wine, wineboot and wineserver.
set -euo pipefail

# What the scripts use, and the Debian package that brings it. A path is a file to find.
needs=(
    cmake:cmake
    ninja:ninja-build
    x86_64-w64-mingw32-g++-posix:g++-mingw-w64-x86-64-posix
    x86_64-w64-mingw32-gcc-posix:gcc-mingw-w64-x86-64-posix
    wine:wine
    wineboot:wine
    wineserver:wine
    /usr/lib/wine/wine64:wine64
    Xvfb:xvfb
    xauth:xauth
    xdotool:xdotool
    import:imagemagick
    /usr/src/googletest/CMakeLists.txt:googletest
    /usr/share/wine/fonts/tahoma.ttf:fonts-wine
    /usr/bin/python3:python3
    pgrep:procps
)

found() {
    case "$1" in
    /*) [ -e "$1" ] ;;
    *) command -v "$1" >/dev/null 2>&1 ;;
    esac
}
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

missing() {
    local need
    for need in "${needs[@]}"; do
        found "${need%%:*}" || echo "$need"
    done
}

# Only packages that are not installed yet are worth a download; a package that is installed
# while its command is still missing is reported below rather than installed again and again.
packages=()
for need in $(missing); do
    p=${need##*:}
    installed "$p" || [[ " ${packages[*]-} " == *" $p "* ]] || packages+=("$p")
done
if [ ${#packages[@]} -gt 0 ]; then
    echo "deps: installing ${packages[*]}" >&2
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
fi

first=$(missing | head -n 1)
if [ -n "$first" ]; then
    echo "deps: ${first%%:*} not found; install the package ${first##*:}" >&2
    exit 1
fi

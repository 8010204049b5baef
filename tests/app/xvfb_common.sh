# SPDX-License-Identifier: GPL-3.0-or-later
# What the X11 shell tests share, sourced by each: running the test again inside its own Xvfb
# (1600x1000, no window manager), a bounded wait on a condition, an offline Kelvo of its own in
# `$work`, and a window's geometry.

# Unless the last argument is --inside: skips (77) without the X tools (fails under CI), and runs
# SCRIPT ARGS... --inside under xvfb-run, then exits with its status.
xvfb_reexec_unless_inside() {
    [ "${!#}" = --inside ] && return 0
    for tool in xvfb-run xauth xdotool xwininfo xprop; do
        if ! command -v "$tool" >/dev/null; then
            echo "$tool is missing: install xvfb xauth xdotool x11-utils (scripts/install-deps.sh)"
            [ -n "${CI:-}" ] && exit 1
            echo "SKIPPED"
            exit 77
        fi
    done
    # xvfb-run -a can pick the display number another run is taking at the same moment; the
    # inside run then cannot connect and says so with status 75, and another display is tried.
    local attempt status
    for attempt in 1 2 3; do
        status=0
        xvfb-run -a -s '-screen 0 1600x1000x24' "$@" --inside || status=$?
        [ "$status" -ne 75 ] && exit "$status"
        echo "no connection to the X server (attempt $attempt)"
    done
    exit 1
}

# Polls a condition (a command) until it holds, for at most 30 seconds.
wait_for() {
    local deadline=$((SECONDS + 30))
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.05
    done
}

# Nothing reaches the network: no proxy, no service host (no update check), every marketplace
# host on a loopback port where nothing listens; settings and data under `$work`.
use_offline_kelvo() {
    unset WAYLAND_DISPLAY DESKTOP_STARTUP_ID XDG_ACTIVATION_TOKEN
    unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY
    export QT_QPA_PLATFORM=xcb
    export KELVO_DATA_DIR=$work/data XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/share
    export KELVO_SERVICE_HOST= KELVO_SEARCH_HOST=127.0.0.1:1 KELVO_ITEM_HOST=127.0.0.1:1
    export KELVO_MALL_ITEM_HOST=127.0.0.1:1 KELVO_STATUS_HOST=127.0.0.1:1
}

# Geometry of a window as "x y width height".
geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
        /Width:/ {w = $2} /Height:/ {h = $2} END {print x, y, w, h}'
}

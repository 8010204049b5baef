#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command on a real X server with a window manager, where a window opens as it does on a
# user's desktop: Xvfb (a 1600x1000 screen) with openbox, Qt on xcb. For the window benchmark,
# whose yardsticks cost offscreen nothing of what a window system costs:
#   scripts/on-x.sh build/bench/bench_window
set -euo pipefail
if [ $# -lt 1 ]; then
    echo "usage: scripts/on-x.sh COMMAND [ARGS...]" >&2
    exit 2
fi
exec xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
    openbox --sm-disable & wm=$!
    trap "kill $wm 2>/dev/null" EXIT
    # The command starts once the window manager has taken the screen.
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
        sleep 0.1
    done
    QT_QPA_PLATFORM=xcb "$@"' on-x "$@"

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Kelvo among other windows under X11 (Xvfb, 1600x1000, no window manager): the frame carries the
# program's icon (_NET_WM_ICON); a start that hands its search to the open Kelvo passes its
# launcher's startup id on, and the open Kelvo ends that launch with the startup-notification
# "remove" message on the root window; a `--new-instance` frame opens 30 pixels right and down
# from the first.
#
#   xvfb_desktop_test.sh KELVO STARTUP-WATCH
#
# Needs xvfb-run (xvfb, xauth), xdotool and x11-utils. When they are missing the test is skipped
# (exit 77), except under CI (CI set), where it fails.
set -euo pipefail

kelvo=${1:?usage: xvfb_desktop_test.sh KELVO STARTUP-WATCH}
watch=${2:?usage: xvfb_desktop_test.sh KELVO STARTUP-WATCH}

. "$(dirname "$0")/xvfb_common.sh"
xvfb_reexec_unless_inside "$0" "$@"

work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    for log in "$work"/*.log; do [ -s "$log" ] && sed "s|^|$(basename "$log"): |" "$log"; done
    exit 1
}

use_offline_kelvo

# The visible 1120x700 frames of the program, as "id x y" lines.
frames() {
    local id
    for id in $(xdotool search --onlyvisible --class '^kelvo$' 2>/dev/null); do
        set -- $(geometry "$id")
        [ "$3 $4" = "1120 700" ] && echo "$id $1 $2"
    done
}
frame_count_is() { [ "$(frames | wc -l)" -eq "$1" ]; }

"$kelvo" >"$work/first.log" 2>&1 &
pids+=($!)
if ! wait_for frame_count_is 1; then
    grep -q "could not connect to display" "$work/first.log" && exit 75
    fail "the first frame did not appear"
fi
read -r frame x y < <(frames)
[ "$x $y" = "240 150" ] || fail "the first frame is at $x $y, expected 240 150"

# The sizes in _NET_WM_ICON: each picture is its width, its height and width x height pixels.
icon_sizes() {
    xprop -id "$1" -len 4000000 -f _NET_WM_ICON 32c ' $0+' _NET_WM_ICON | sed 's/^[^ ]* //' | tr -d , |
        awk '{for (i = 1; i + 1 <= NF; i += 2 + $i * $(i + 1)) printf "%dx%d ", $i, $(i + 1)}'
}
sizes=$(icon_sizes "$frame")
[[ " $sizes" == *" 16x16 "* && " $sizes" == *" 256x256 "* ]] ||
    fail "the frame's icon has the sizes '$sizes', expected 16x16 and 256x256 among them"
echo "ok: the frame carries the program's icon ($sizes)"

# A launcher's start: its startup id goes with the hand-off and the open Kelvo ends the launch.
"$watch" "remove:" 30 >"$work/watch.log" 2>&1 &
watcher=$!
pids+=($watcher)
watching() { grep -q '^ready$' "$work/watch.log"; }
wait_for watching || fail "the watcher did not start"
id="kelvo-test-$$ launch_TIME0"
DESKTOP_STARTUP_ID=$id "$kelvo" handoffkeyword >"$work/second.log" 2>&1 ||
    fail "the second start did not hand its search over (status $?)"
wait "$watcher" || fail "no remove message reached the root window"
grep -qxF "remove: ID=\"$id\"" "$work/watch.log" ||
    fail "the messages were $(cat "$work/watch.log"), expected remove: ID=\"$id\""
frame_count_is 1 || fail "the hand-off opened another frame"
echo "ok: the hand-off ended the launcher's startup notification"

# A window of its own cascades from the first.
"$kelvo" --new-instance >"$work/own.log" 2>&1 &
pids+=($!)
wait_for frame_count_is 2 || fail "the --new-instance frame did not appear"
frames | grep -q " 270 180$" ||
    fail "the --new-instance frame is not at 270 180: $(frames)"
echo "ok: the --new-instance frame opens at 270 180"

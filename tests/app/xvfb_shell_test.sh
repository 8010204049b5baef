#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The desktop program under X11 (Xvfb, 1600x1000, no window manager): the real window geometry of
# the frame (70 % of the screen, centred) and of the floating cart (64x64 at (screen width - 150,
# 20), asking to stay above the others, at 90/255 opacity), the caption moving the frame by hand
# (without a window manager the desktop cannot move it), and the caption's close button ending the
# program while the cart is still shown.
#
#   xvfb_shell_test.sh KELVO
#
# Needs xvfb-run (xvfb, xauth), xdotool and x11-utils (scripts/install-deps.sh installs them). When
# they are missing the test is skipped (exit 77), except under CI (CI set), where it fails.
set -euo pipefail

kelvo=${1:?usage: xvfb_shell_test.sh KELVO}

. "$(dirname "$0")/xvfb_common.sh"
xvfb_reexec_unless_inside "$0" "$@"

work=$(mktemp -d)
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    [ -s "$work/kelvo.log" ] && sed 's/^/kelvo: /' "$work/kelvo.log"
    exit 1
}

use_offline_kelvo

"$kelvo" >"$work/kelvo.log" 2>&1 &
pid=$!

# The program's visible top-level windows: the frame (1120x700) and the cart (64x64).
frame= cart=
find_windows() {
    frame= cart=
    local id
    for id in $(xdotool search --onlyvisible --class '^kelvo$' 2>/dev/null); do
        case "$(geometry "$id")" in
            *" 1120 700") frame=$id ;;
            *" 64 64") cart=$id ;;
        esac
    done
    [ -n "$frame" ] && [ -n "$cart" ]
}
shown_or_ended() { find_windows || ! kill -0 "$pid" 2>/dev/null; }
if ! wait_for shown_or_ended || ! find_windows; then
    grep -q "could not connect to display" "$work/kelvo.log" && exit 75
    fail "the frame and the cart did not both appear"
fi

[ "$(geometry "$frame")" = "240 150 1120 700" ] ||
    fail "frame at $(geometry "$frame"), expected 240 150 1120 700"
echo "ok: frame 1120x700 at (240, 150)"
[ "$(geometry "$cart")" = "1450 20 64 64" ] ||
    fail "cart at $(geometry "$cart"), expected 1450 20 64 64"
echo "ok: cart 64x64 at (1450, 20)"
# Without a window manager nothing stacks: check what the cart asks for.
xprop -id "$cart" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE ||
    fail "the cart does not ask to stay above: $(xprop -id "$cart" _NET_WM_STATE)"
echo "ok: cart requests _NET_WM_STATE_ABOVE"
opacity=$(xprop -id "$cart" _NET_WM_WINDOW_OPACITY | awk '{print $3}')
# 90/255 of 0xFFFFFFFF, give or take the rounding of the conversion.
[ -n "$opacity" ] && ((opacity >= 1515870800 && opacity <= 1515870820)) ||
    fail "cart opacity ${opacity:-unset}, expected 90/255"
echo "ok: cart opacity 90/255"

# Drag the caption by hand from (500, 12) of the frame by (+60, +38).
xdotool mousemove 740 162 mousedown 1 mousemove 760 170 mousemove 800 200 mouseup 1
moved() { [ "$(geometry "$frame")" = "300 188 1120 700" ]; }
wait_for moved || fail "after the caption drag the frame is at $(geometry "$frame"), expected 300 188"
echo "ok: the caption moved the frame to (300, 188)"

# The caption's close button (right edge 8 pixels inside the frame, 16x16 at y 5) ends the program
# although the cart is still shown. A frame still stuck to the pointer after the drag would carry
# the button away from the click.
xdotool mousemove $((300 + 1120 - 16)) $((188 + 12)) click 1
exited() { ! kill -0 "$pid" 2>/dev/null; }
wait_for exited || fail "the program did not end when its frame closed"
wait "$pid" || fail "the program ended with status $?"
pid=
echo "ok: closing the frame ended the program"

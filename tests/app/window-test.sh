#!/usr/bin/env bash
# The real window under Xvfb and openbox, driven like a user with xdotool:
#   window-test.sh PROGRAM [SCREENSHOT.png]
# The window appears with the caption "Form1"; Enter runs the defaults and both lines are drawn
# in pure red and (0, 128, 0) green; "abc" in "Count n:" opens a box captioned with the
# application's title; closing the window ends the program with exit status 0. With a second
# argument the window after the Run is saved there.
set -euo pipefail

program=$1
screenshot=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/x-session.sh
source "$here/../../scripts/x-session.sh"

fail() {
  echo "window test: $*" >&2
  exit 1
}

work=$(mktemp -d)
start_x_session
trap 'stop_x_session; rm -rf "$work"' EXIT

"$program" >"$work/program.log" 2>&1 &
program_pid=$!

window=$(wait_for_window Form1 20) || fail "no window captioned Form1 appeared"
xdotool windowactivate --sync "$window"
sleep 0.3

# The focus starts on Run, so Enter runs N = 100, R = 20.
xdotool key Return
count_pixels() { # colour, file
  convert "$2" -format %c histogram:info:- | awk -v colour="$1" 'toupper($0) ~ colour { sum += $1 } END { print sum + 0 }'
}
red=0
green=0
for _ in $(seq 50); do
  sleep 0.1
  import -window root "$work/run.png"
  red=$(count_pixels "#FF0000" "$work/run.png")
  green=$(count_pixels "#008000" "$work/run.png")
  if ((red > 100 && green > 100)); then
    break
  fi
done
((red > 100)) || fail "no red line after the Run ($red red pixels)"
((green > 100)) || fail "no green line after the Run ($green green pixels)"
echo "window test: the Run drew $red red and $green green pixels"
if [[ -n $screenshot ]]; then
  import -frame -window "$window" "$screenshot"
  echo "window test: saved $screenshot"
fi

# "abc" in "Count n:" (the next tab stop), then Run again.
xdotool key Tab ctrl+a
xdotool type abc
xdotool key shift+Tab Return
box=$(wait_for_window obst-growth 10) || fail "no message box captioned obst-growth appeared"
echo "window test: the error box appeared"
xdotool windowactivate --sync "$box" key Return
sleep 0.3
if xdotool search --onlyvisible --name '^obst-growth$' >/dev/null 2>&1; then
  fail "the error box did not close"
fi

# The same error while a zoom is being dragged on the chart: the box takes the mouse, the drag
# ends, and the program goes on.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + WIDTH * 4 / 10)) $((Y + HEIGHT * 3 / 10)) mousedown 1
xdotool mousemove $((X + WIDTH * 6 / 10)) $((Y + HEIGHT * 5 / 10))
xdotool mousemove $((X + WIDTH * 6 / 10 + 5)) $((Y + HEIGHT * 5 / 10 + 5))
xdotool key space
box=$(wait_for_window obst-growth 10) || fail "no message box appeared for an error during a drag"
xdotool windowactivate --sync "$box" key Return
xdotool mouseup 1
sleep 0.3
kill -0 "$program_pid" 2>/dev/null || fail "the program ended after an error during a drag: $(cat "$work/program.log")"
echo "window test: an error during a drag on the chart left the program running"

xdotool windowactivate --sync "$window" key alt+F4
for _ in $(seq 100); do
  kill -0 "$program_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$program_pid" 2>/dev/null; then
  kill "$program_pid"
  fail "closing the window did not end the program"
fi
status=0
wait "$program_pid" || status=$?
((status == 0)) || fail "the program ended with status $status: $(cat "$work/program.log")"
echo "window test: closing the window ended the program with status 0"

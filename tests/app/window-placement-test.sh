#!/usr/bin/env bash
# Where the real window opens, under Xvfb and openbox:
#   window-placement-test.sh PROGRAM [SCREENSHOT-PREFIX]
# On a 1280x1024 screen the frame's top left corner is at the stored 192,107 and the client area
# is the stored 686x613. On a 1024x600 screen all of the window, frame included, is on the screen,
# and Enter on the focused "Run" draws the lines. With a second argument each screen is saved to
# PREFIX-WIDTHxHEIGHT.png.
set -euo pipefail

program=$1
prefix=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/x-session.sh
source "$here/../../scripts/x-session.sh"

fail() {
  echo "window placement test: $*" >&2
  exit 1
}

# The frame of the window, from its client area and the frame's extents: left, top, width and
# height, then the client area's width and height.
frame_of() {
  local info x y width height extents left right top bottom
  info=$(xwininfo -id "$1")
  x=$(awk '/Absolute upper-left X/ { print $NF }' <<<"$info")
  y=$(awk '/Absolute upper-left Y/ { print $NF }' <<<"$info")
  width=$(awk '/^ *Width:/ { print $NF }' <<<"$info")
  height=$(awk '/^ *Height:/ { print $NF }' <<<"$info")
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ' ')
  IFS=, read -r left right top bottom <<<"${extents:-0,0,0,0}"
  echo "$((x - left)) $((y - top)) $((width + left + right)) $((height + top + bottom)) $width $height"
}

# Starts the program on a screen of the given size; sets window to its window's id once placed.
open_window() {
  start_x_session "$1"
  "$program" >/dev/null 2>&1 &
  program_pid=$!
  window=$(wait_for_window Form1 20) || fail "no window captioned Form1 appeared on $1"
  sleep 0.5
}

close_window() {
  kill "$program_pid"
  wait "$program_pid" 2>/dev/null || true
  stop_x_session
}

open_window 1280x1024
read -r left top width height client_width client_height <<<"$(frame_of "$window")"
echo "window placement test: on 1280x1024 the frame is at $left,$top, ${width}x$height, the client area ${client_width}x$client_height"
[[ $left,$top == 192,107 && ${client_width}x$client_height == 686x613 ]] ||
  fail "on 1280x1024 the window is not at its stored place 192,107 with a 686x613 client area"
[[ -z $prefix ]] || import -window root "$prefix-1280x1024.png"
close_window

open_window 1024x600
read -r left top width height client_width client_height <<<"$(frame_of "$window")"
echo "window placement test: on 1024x600 the frame is at $left,$top, ${width}x$height, the client area ${client_width}x$client_height"
((left >= 0 && top >= 0 && left + width <= 1024 && top + height <= 600)) || fail "on 1024x600 the window is not wholly on the screen"
xdotool windowactivate --sync "$window"
xdotool key Return
red=0
for _ in $(seq 50); do
  sleep 0.1
  red=$(import -window root png:- | convert - -format %c histogram:info:- | awk 'toupper($0) ~ "#FF0000" { sum += $1 } END { print sum + 0 }')
  ((red > 100)) && break
done
((red > 100)) || fail "on 1024x600 Enter on Run drew no red line"
echo "window placement test: on 1024x600 Enter on Run drew $red red pixels"
[[ -z $prefix ]] || import -window root "$prefix-1024x600.png"
close_window

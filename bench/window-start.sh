#!/usr/bin/env bash
# Time from starting the window program to its window on screen, under Xvfb and openbox:
#   window-start.sh PROGRAM [RUNS]
# Prints every run and the median in milliseconds.
set -euo pipefail

program=$1
runs=${2:-7}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../scripts/x-session.sh
source "$here/../scripts/x-session.sh"
start_x_session

times=()
for _ in $(seq "$runs"); do
  start=$(date +%s%N)
  "$program" >/dev/null 2>&1 &
  pid=$!
  window=$(wait_for_window Form1 20)
  shown=$(date +%s%N)
  times+=($(((shown - start) / 1000000)))
  xdotool windowclose "$window" 2>/dev/null || true
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
echo "start to window on screen, ms: ${times[*]}"
echo "median: ${sorted[$((runs / 2))]} ms"

# Sourced by the scripts that drive the real window: a private X server (Xvfb) with the
# openbox window manager, on a free display, stopped when the script exits.

x_session_pids=()

stop_x_session() {
  for pid in "${x_session_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${x_session_pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  x_session_pids=()
}

start_x_session() {
  local number=90
  while [[ -e /tmp/.X${number}-lock || -e /tmp/.X11-unix/X${number} ]]; do
    number=$((number + 1))
  done
  export DISPLAY=":${number}"
  Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  x_session_pids+=($!)
  local tries=0
  until xdotool getdisplaygeometry >/dev/null 2>&1; do
    tries=$((tries + 1))
    if ((tries > 100)); then
      echo "Xvfb did not start on $DISPLAY" >&2
      return 1
    fi
    sleep 0.05
  done
  openbox >/dev/null 2>&1 &
  x_session_pids+=($!)
  sleep 0.5
  trap stop_x_session EXIT
}

# Prints the id of the visible window whose title is exactly $1, waiting up to $2 seconds.
wait_for_window() {
  local title=$1 seconds=$2 deadline id
  deadline=$((SECONDS + seconds))
  while ((SECONDS <= deadline)); do
    id=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -n 1 || true)
    if [[ -n $id ]]; then
      echo "$id"
      return 0
    fi
    sleep 0.01
  done
  return 1
}

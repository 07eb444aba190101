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

# start_x_session [WIDTHxHEIGHT]: the screen's size, 1024x768 unless given.
start_x_session() {
  # Xvfb takes the first free display itself and names it once it accepts connections: two
  # sessions started at once never pick the same one.
  local size=${1:-1024x768} display_file tries=0
  display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
  x_session_pids+=($!)
  until [[ -s $display_file ]]; do
    tries=$((tries + 1))
    if ((tries > 200)); then
      rm -f "$display_file"
      echo "Xvfb did not start" >&2
      return 1
    fi
    sleep 0.05
  done
  export DISPLAY=":$(cat "$display_file")"
  rm -f "$display_file"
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

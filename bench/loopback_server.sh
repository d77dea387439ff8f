# Sourced by the benchmark scripts that fetch from the local bench server. Starts
# `$1` (vorlent_bench_server) with its files in `$2`, sets `port` to the port it listens on,
# and stops it (and removes `$2`) when the script exits. The server runs until its standard
# input closes.
start_loopback_server() {
  local server_bin=$1
  loopback_work=$2
  mkfifo "$loopback_work/server_in"
  "$server_bin" <"$loopback_work/server_in" >"$loopback_work/server_out" &
  loopback_pid=$!
  exec 3>"$loopback_work/server_in"
  trap stop_loopback_server EXIT
  for _ in $(seq 100); do
    [ -s "$loopback_work/server_out" ] && break
    sleep 0.05
  done
  port=$(head -n1 "$loopback_work/server_out")
  [ -n "$port" ] || { echo "the loopback server did not start" >&2; exit 1; }
  export no_proxy='*' NO_PROXY='*'
}

stop_loopback_server() {
  exec 3>&- || true
  wait "$loopback_pid" 2>/dev/null || true
  rm -rf "$loopback_work"
}

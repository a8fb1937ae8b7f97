#!/usr/bin/env bash
# Installs what is missing, makes a Release build of the client and of the
# sample service, starts the sample service in the background over its data
# folder and runs the client against it: in a window where a display exists,
# otherwise headless (it logs in with the sample account and writes the main
# pages as PNG files). Everything started here is stopped on exit.
#
#   ./scripts/run.sh [--headless]
#
# NR_RUN_DIR (default build/run) holds the client's home, the service's data
# and the pictures; NR_BUILD_DIR (default build/release) the build. A run
# folder that cannot be written ends the script at once with one message and
# status 73, as the client does with a data folder it cannot write.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

run=${NR_RUN_DIR:-$root/build/run}
# Made if missing, then a file made in it and removed: the sure test (a
# read-only file system does not show in the folder's mode). On failure the
# output is the tool's message, whose last part is the reason.
if ! probe=$(mkdir -p "$run" 2>&1 && mktemp "$run/.write-test.XXXXXX" 2>&1); then
  reason=${probe##*: }
  echo "run.sh: cannot write the run folder $run${reason:+ ($reason)}. Set NR_RUN_DIR to a folder this user can write." >&2
  exit 73
fi
rm -f "$probe"
run=$(cd "$run" && pwd)

"$root/scripts/deps.sh"
build=${NR_BUILD_DIR:-$root/build/release}
jobs=${NR_JOBS:-$(nproc)}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNR_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target microblog_pad nr_sample_service

export NR_HOME="$run/home"
port_file="$run/service.port"
rm -f "$port_file"
# The service keeps its port from run to run: the client's stored messages
# hold the service's picture addresses. Taken by another program, a free one.
last_port_file="$run/service.last-port"
last_port=$(cat "$last_port_file" 2>/dev/null || true)
case "$last_port" in '' | *[!0-9]*) last_port=0 ;; esac

start_service() {
  "$build/sample_service/nr_sample_service" --data "$run/service-data" --port-file "$port_file" --port "$1" \
    >"$run/service.log" 2>&1 &
  service=$!
}
start_service "$last_port"
stop_service() {
  if kill -0 "$service" 2>/dev/null; then
    kill -TERM "$service" 2>/dev/null || true
    wait "$service" 2>/dev/null || true
  fi
}
trap stop_service EXIT
trap 'exit 130' INT TERM

# The first start seeds the data; the port file appears once it serves.
for _ in $(seq 1 600); do
  [ -s "$port_file" ] && break
  if ! kill -0 "$service" 2>/dev/null; then
    if [ "$last_port" != 0 ] && grep -q "cannot listen" "$run/service.log"; then
      echo "port $last_port is taken: the sample service takes a free one (pictures of messages stored before will not load)" >&2
      last_port=0
      start_service 0
      continue
    fi
    echo "the sample service stopped; see $run/service.log" >&2
    exit 1
  fi
  sleep 0.1
done
if [ ! -s "$port_file" ]; then
  echo "the sample service did not start; see $run/service.log" >&2
  exit 1
fi
port=$(cat "$port_file")
echo "$port" >"$last_port_file"
echo "Sample service: http://127.0.0.1:$port (data in $run/service-data)"
echo "Log in with the account xiaoyu and the password sample123."

app="$build/app/microblog_pad"
if [ "${1:-}" != "--headless" ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  "$app" --server "127.0.0.1:$port"
else
  if [ "${1:-}" = "--headless" ]; then
    echo "Running headless (--headless)."
  else
    echo "No display: running headless."
  fi
  NR_PASSWORD=sample123 "$app" --server "127.0.0.1:$port" --headless --account xiaoyu --out "$run/pages"
  echo "The pages are in $run/pages"
fi

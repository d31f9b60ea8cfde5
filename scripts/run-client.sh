#!/usr/bin/env bash
# Sets up, builds and starts the client.
#
# Unless KESTRUNE_SERVER_HOST is set, it also starts the local game server
# (kestrune-local-server: accounts in memory, on 127.0.0.1 with a certificate authority of its
# own, and an update manifest of the client's own version over HTTPS) and points the client
# at it; the server stops when the client ends. With
# KESTRUNE_SERVER_HOST set (and KESTRUNE_SERVER_PORT, KESTRUNE_CA_FILE as needed), the client
# connects to that server instead and no local server is started.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# A build folder of its own, so that the test suite's folder keeps its tests turned on.
build=build-client
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRUNE_TESTS=OFF -DKESTRUNE_BENCH=OFF >/dev/null

targets=(kestrune)
local_server=0
if [ -z "${KESTRUNE_SERVER_HOST:-}" ]; then
  local_server=1
  targets+=(kestrune-local-server)
fi
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

if [ "$local_server" -eq 1 ]; then
  state=$(mktemp -d "${TMPDIR:-/tmp}/kestrune-local.XXXXXX")
  "./$build/kestrune-local-server" "$state" &
  server_pid=$!
  trap 'kill "$server_pid" 2>/dev/null || true; rm -rf "$state"' EXIT
  # A signal ends the script through exit, so that the cleanup above runs.
  trap 'exit 130' INT
  trap 'exit 143' TERM HUP
  # The server writes server.env once it listens.
  for _ in $(seq 1 100); do
    [ -f "$state/server.env" ] && break
    if ! kill -0 "$server_pid" 2>/dev/null; then
      echo "run-client: the local game server did not start" >&2
      exit 1
    fi
    sleep 0.1
  done
  if [ ! -f "$state/server.env" ]; then
    echo "run-client: the local game server did not start in time" >&2
    exit 1
  fi
  # Read as data, not run as a script: a folder name with spaces or quotes stays a value.
  while IFS='=' read -r key value; do
    case "$key" in
      KESTRUNE_SERVER_HOST|KESTRUNE_SERVER_PORT|KESTRUNE_CA_FILE|KESTRUNE_UPDATE_HOST|KESTRUNE_UPDATE_MANIFEST)
        export "$key=$value" ;;
    esac
  done < "$state/server.env"
  echo "run-client: using the local game server on $KESTRUNE_SERVER_HOST:$KESTRUNE_SERVER_PORT"
  # A second player needs the same server settings and a data folder of its own (else it would
  # resume the first player's session from the shared token file).
  printf 'run-client: a second player, from another terminal in this folder while this one runs:\n'
  # The update values too: without them the second client's start-up check finds no manifest.
  printf '  KESTRUNE_SERVER_HOST=%q KESTRUNE_SERVER_PORT=%q KESTRUNE_CA_FILE=%q \\\n' \
    "$KESTRUNE_SERVER_HOST" "$KESTRUNE_SERVER_PORT" "$KESTRUNE_CA_FILE"
  printf '  KESTRUNE_UPDATE_HOST=%q KESTRUNE_UPDATE_MANIFEST=%q \\\n' \
    "$KESTRUNE_UPDATE_HOST" "$KESTRUNE_UPDATE_MANIFEST"
  printf '  XDG_DATA_HOME=$(mktemp -d) ./%q/kestrune\n' "$build"
fi

"./$build/kestrune"

#!/usr/bin/env bash
# Builds the programs (release) and runs the main job: the stand-in message server with its demo
# world and its alarm simulator in the background and the workstation against it, in a prepared
# demo folder with the demo sounds. Closing the workstation stops the server. Extra arguments go
# to msgserver (--objects N, --seed N, --simulate SECONDS, ...).
#
#   bash scripts/run.sh [alarmdesk|users|mapview] [MSGSERVER ARGUMENTS...]
#
# With "users" the administration tool opens instead, with "mapview" the map view with the tile
# map that msgserver draws; for both a msgserver that already listens on the port (for example
# one that a running workstation uses) is used as it is.
set -euo pipefail
cd "$(dirname "$0")/.."

program=alarmdesk
if [ "${1:-}" = users ] || [ "${1:-}" = alarmdesk ] || [ "${1:-}" = mapview ]; then
  program=$1
  shift
fi

scripts/install-deps.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build "$build"

port=${MSGSERVER_PORT:-12543}
control_port=${MSGSERVER_CONTROL_PORT:-12544}
demo=build/demo
mkdir -p "$demo"
printf '[ServerHost]\r\nAddress=127.0.0.1\r\nPort=%s\r\nPacketSize=64000\r\nCompression=0\r\n[Main]\r\nShowConnectUser=1\r\n' \
       "$port" > "$demo/setup.ini"

server=
if [ "$program" != alarmdesk ] && (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
  echo "A server already listens on 127.0.0.1:$port: $program connects to it."
else
  # The stand-in server's day archive lives only as long as the server: a new server writes a new
  # day, so the workstation's copy of the old one (kept per server address) is dropped.
  rm -rf "${TMPDIR:-/tmp}/temp/127.0.0.1-$port"

  # The alarm sounds and the own sounds of a few objects of the same demo world.
  "$build"/server/msgserver --write-sounds "$demo" "$@" > /dev/null

  "$build"/server/msgserver --port "$port" --control-port "$control_port" --simulate 20 "$@" \
    > "$demo/msgserver.log" 2>&1 &
  server=$!
  trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true' EXIT

  for _ in $(seq 1 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then break; fi
    if ! kill -0 "$server" 2>/dev/null; then
      echo "msgserver did not start:"; cat "$demo/msgserver.log"; exit 1
    fi
    sleep 0.1
  done
fi

echo
echo "msgserver listens on 127.0.0.1:$port (log: $demo/msgserver.log); demo users"
echo "(password, name, access level, workplace level):"
"$build"/server/msgserver --list-users
echo
echo "Control channel on 127.0.0.1:$control_port (README.md, section msgserver), for example:"
echo "  exec 3<>/dev/tcp/127.0.0.1/$control_port; echo 'fire 5' >&3; head -n1 <&3"
echo "The alarm simulator raises a fire or a warning about every 20 seconds."
echo

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "There is no display, so the $program program cannot open its windows here."
  echo "To see it on a machine without one, run the same command under a virtual display:"
  echo "  xvfb-run -a bash scripts/run.sh"
  if [ -n "$server" ]; then
    echo "The server keeps running for other clients; Ctrl+C stops it."
    wait "$server"
  fi
  exit 0
fi

if [ "$program" = users ]; then
  echo "Starting users (the administration tool) in $demo. Log in with the administrator's"
  echo "password 9999; the password 7777 belongs to a level without this tool and is refused."
  echo "Closing users ends it${server:+ and stops the server it started}."
  (cd "$demo" && "../release/users/users")
  exit 0
fi

if [ "$program" = mapview ]; then
  echo "Starting mapview in $demo. Log in with the password 1111; the tile map of Иваново fills"
  echo "from the server (tiles kept in $demo/tiles), with the server's objects and moving units."
  echo "Closing mapview ends it${server:+ and stops the server it started}."
  (cd "$demo" && "../release/map/mapview")
  exit 0
fi

echo "Starting the workstation in $demo. Log in with the password 1111 (operator of a base"
echo "workplace); closing the workstation stops the server."
(cd "$demo" && "../release/alarmdesk/alarmdesk")

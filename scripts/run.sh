#!/usr/bin/env bash
# Builds the programs (release) and runs the main job: the stand-in message server with its demo
# world, in the foreground (Ctrl+C stops it). Extra arguments go to msgserver (--objects N, ...).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build "$build"

port=${MSGSERVER_PORT:-12543}
control_port=${MSGSERVER_CONTROL_PORT:-12544}
echo
echo "Demo users (password, name, access level, workplace level):"
"$build"/server/msgserver --list-users
echo
echo "Clients connect to 127.0.0.1:$port (setup.ini: [ServerHost] Address=127.0.0.1, Port=$port)."
echo "Control channel on 127.0.0.1:$control_port, one command per line (README.md, section msgserver), e.g."
echo "  exec 3<>/dev/tcp/127.0.0.1/$control_port; echo 'status 5 3' >&3; head -n1 <&3"
echo
exec "$build"/server/msgserver --port "$port" --control-port "$control_port" "$@"

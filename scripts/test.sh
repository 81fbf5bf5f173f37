#!/usr/bin/env bash
# Builds everything with the address and undefined-behaviour sanitizers and runs every test
# through CTest (unit, integration, window tests offscreen, fuzz corpus replays).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build=build/test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
      -DSANITIZE=address,undefined -DBUILD_TESTING=ON
cmake --build "$build"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure -j 2 --timeout 600

# The session tests and the multi-client server tests once more under ThreadSanitizer (GUI off:
# Debian's Qt is not built for it).
tsan=build/tsan
cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
      -DSANITIZE=thread -DBUILD_GUI=OFF -DBUILD_TESTING=ON
cmake --build "$tsan" --target test_client test_server test_integration
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
"$tsan/tests/test_client" --gtest_filter='Session*'
"$tsan/tests/test_server"
"$tsan/tests/test_integration" --gtest_filter='ServerWithSession*'

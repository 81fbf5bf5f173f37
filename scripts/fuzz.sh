#!/usr/bin/env bash
# Builds one libFuzzer harness with clang (build/fuzz, address and undefined-behaviour
# sanitizers) and runs it for SECONDS on a copy of its seed corpus; new inputs stay in
# build/fuzz/corpus-NAME, crashes in build/fuzz/crashes-NAME.
#   bash scripts/fuzz.sh NAME SECONDS     e.g. bash scripts/fuzz.sh frame_plain 60
#   bash scripts/fuzz.sh list             the harnesses there are
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = list ] || [ $# -lt 2 ]; then
    echo "usage: bash scripts/fuzz.sh NAME SECONDS; harnesses:"
    for f in fuzz/fuzz_*.cpp; do basename "$f" .cpp | sed 's/^fuzz_/  /'; done
    [ "${1:-}" = list ] && exit 0 || exit 2
fi
name=$1
seconds=$2
if [ ! -f "fuzz/fuzz_$name.cpp" ]; then
    echo "fuzz.sh: no harness fuzz/fuzz_$name.cpp" >&2
    exit 2
fi

scripts/install-deps.sh

build=build/fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DSANITIZE=address,undefined \
      -DBUILD_FUZZERS=ON -DBUILD_GUI=OFF -DBUILD_TESTING=ON >/dev/null
cmake --build "$build" --target "fuzz_$name"

corpus="$build/corpus-$name"
crashes="$build/crashes-$name"
mkdir -p "$corpus" "$crashes"
cp -n "fuzz/corpus/$name"/* "$corpus/" 2>/dev/null || true
"$build/fuzz/fuzz_$name" -max_total_time="$seconds" -malloc_limit_mb=64 -rss_limit_mb=2048 \
    -artifact_prefix="$crashes/" "$corpus"

#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang (build/fuzz, address and undefined-behaviour
# sanitizers) and runs them on a copy of their seed corpora; new inputs stay in
# build/fuzz/corpus-NAME, crashes in build/fuzz/crashes-NAME, the output in build/fuzz/log-NAME.
#   bash scripts/fuzz.sh NAME SECONDS     one harness, e.g. bash scripts/fuzz.sh frame_plain 60
#   bash scripts/fuzz.sh all MINUTES      every harness in turn for MINUTES each, then a table of
#                                         runs, corpus sizes and findings (FUZZ_JOBS=2 runs two
#                                         at a time)
#   bash scripts/fuzz.sh list             the harnesses there are
# Every run is bounded to 64 MB a single allocation and 2 GB resident memory.
set -euo pipefail
cd "$(dirname "$0")/.."

harnesses() { for f in fuzz/fuzz_*.cpp; do basename "$f" .cpp | sed 's/^fuzz_//'; done; }

if [ "${1:-}" = list ]; then
    harnesses
    exit 0
fi
if [ $# -lt 2 ]; then
    echo "usage: bash scripts/fuzz.sh NAME SECONDS | all MINUTES | list; harnesses:" >&2
    harnesses | sed 's/^/  /' >&2
    exit 2
fi

build=build/fuzz

configure() {
    scripts/install-deps.sh
    nice cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
          -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DSANITIZE=address,undefined \
          -DBUILD_FUZZERS=ON -DBUILD_GUI=OFF -DBUILD_TESTING=ON >/dev/null
}

# The largest single allocation a run allows, in MB. Every format is bounded by the bytes an
# input holds; a day archive chunk may leave a gap of at most 1 MB (MaxArchiveGap).
MallocLimitMb=64

count_files() { find "$1" -maxdepth 1 -type f 2>/dev/null | wc -l; }

# Runs one harness for SECONDS; writes "runs before after findings" to build/fuzz/result-NAME.
run_one() {
    local name=$1 seconds=$2
    local corpus="$build/corpus-$name" crashes="$build/crashes-$name" log="$build/log-$name"
    mkdir -p "$corpus" "$crashes"
    cp -n "fuzz/corpus/$name"/* "$corpus/" 2>/dev/null || true
    local before findings_before
    before=$(count_files "$corpus")
    findings_before=$(count_files "$crashes")
    local status=0
    nice "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -malloc_limit_mb=$MallocLimitMb \
        -rss_limit_mb=2048 -timeout=30 -print_final_stats=1 -artifact_prefix="$crashes/" "$corpus" >"$log" 2>&1 || status=$?
    local runs
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    echo "${runs:-?} $before $(count_files "$corpus") $(( $(count_files "$crashes") - findings_before )) $status" \
        >"$build/result-$name"
}

if [ "$1" = all ]; then
    minutes=$2
    configure
    names=$(harnesses)
    targets=$(for n in $names; do echo "fuzz_$n"; done)
    # shellcheck disable=SC2086
    nice cmake --build "$build" --target $targets
    jobs=${FUZZ_JOBS:-1}
    for name in $names; do
        rm -f "$build/result-$name"
        while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
        echo "fuzz.sh: $name for $minutes min" >&2
        run_one "$name" $(( minutes * 60 )) &
    done
    wait
    printf '%-16s %7s %12s %13s %12s  %s\n' harness minutes runs corpus-before corpus-after findings
    total=0
    for name in $names; do
        read -r runs before after findings status <"$build/result-$name"
        total=$(( total + findings ))
        note=""
        [ "$findings" -gt 0 ] && note="  ($build/crashes-$name/)"
        [ "$status" -ne 0 ] && [ "$findings" -eq 0 ] && note="  (exit $status, see $build/log-$name)"
        printf '%-16s %7s %12s %13s %12s  %s%s\n' "$name" "$minutes" "$runs" "$before" "$after" "$findings" "$note"
    done
    [ "$total" -eq 0 ]
    exit
fi

name=$1
seconds=$2
if [ ! -f "fuzz/fuzz_$name.cpp" ]; then
    echo "fuzz.sh: no harness fuzz/fuzz_$name.cpp" >&2
    exit 2
fi
configure
nice cmake --build "$build" --target "fuzz_$name"
corpus="$build/corpus-$name"
crashes="$build/crashes-$name"
mkdir -p "$corpus" "$crashes"
cp -n "fuzz/corpus/$name"/* "$corpus/" 2>/dev/null || true
nice "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -malloc_limit_mb=$MallocLimitMb \
    -rss_limit_mb=2048 -artifact_prefix="$crashes/" "$corpus"

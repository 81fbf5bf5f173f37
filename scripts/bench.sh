#!/usr/bin/env bash
# Builds the benchmarks in release mode (build/bench), runs every benchmark program and prints
# each benchmark beside its peer with the ratio of their times (benchmark / peer).
#   bash scripts/bench.sh            all programs
#   bash scripts/bench.sh bench_link one program
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_BENCHMARKS=ON -DBUILD_TESTING=OFF >/dev/null
programs=("$@")
if [ ${#programs[@]} -eq 0 ]; then
    programs=(bench_records bench_link bench_alarmdesk bench_controls bench_map)
fi
cmake --build "$build" --target "${programs[@]}"

# Each line: benchmark and its peer, as Google Benchmark names them.
pairs=(
    "TableLoad/1000000 TableLoadMemcpy/1000000"
    "FrameCompress ZlibCompress"
    "CipherEncrypt HexEncodePeer"
    "CipherDecrypt HexEncodePeer"
    "SessionRoundTrip/real_time BareSocketPingPong/real_time"
    "ObjectListRebuild/100000 ProxyModelRebuild/100000"
    "EventListRebuild/200000 IndexScan/200000"
    "BoundGridModel/100000 StandardItemModel/100000"
    "VectorRenderFull/1000000 QPainterPolylines/1000000"
    "VectorRenderZoomed/1000000 QPainterPolylinesClipped/1000000"
    "RasterZoomStep DrawImagePeer"
    "TileScreenRender PngDecodeEveryRender"
)

results=$(mktemp)
trap 'rm -f "$results"' EXIT
export QT_QPA_PLATFORM=offscreen
for program in "${programs[@]}"; do
    echo "== $program"
    # Console lines: name, real time, its unit, CPU time, its unit, iterations, counters.
    "$build/bench/$program" --benchmark_color=false | tee -a "$results"
done

echo
# Processor time, which other load on the machine disturbs least; benchmarks that measure the
# wall clock (named .../real_time) by their real time.
echo "== ratios (time of the benchmark / time of its peer)"
for pair in "${pairs[@]}"; do
    read -r name peer <<<"$pair"
    awk -v name="$name" -v peer="$peer" '
        function ns(t, unit) { return unit == "ns" ? t : unit == "us" ? t * 1e3 : unit == "ms" ? t * 1e6 : t * 1e9 }
        function t() { return $1 ~ /\/real_time$/ ? ns($2, $3) : ns($4, $5) }
        $1 == name { a = t() } $1 == peer { b = t() }
        END { if (a > 0 && b > 0) printf "%-32s / %-32s %8.3f\n", name, peer, a / b }
    ' "$results"
done

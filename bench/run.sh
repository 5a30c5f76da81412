#!/usr/bin/env bash
# The whole benchmark in one command: builds the presenter (default preset), the micro-benchmarks
# (bench preset), the X probe and the GTK 3 baseline, runs the micro-benchmarks, then compares the
# presenter with zenity and the baseline on a resetting and on a warm private Xvfb. About 9 min.
# Extra arguments go to bench/harness/benchmark.py (for instance --rounds 3 for a quick look).
# Exit status: 0 when every goal passed, 1 when one failed, anything else on an error.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target KestrovaUpdatePresenter
cmake --preset bench >/dev/null
cmake --build --preset bench --target kestrova_micro_bench

tools=build/bench-tools
mkdir -p "$tools"
flags=(-std=c++20 -O2 -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion -Werror)
# shellcheck disable=SC2046 # pkg-config prints several words on purpose
g++ "${flags[@]}" bench/probe/window_probe.cpp -o "$tools/window_probe" $(pkg-config --cflags --libs x11 xdamage xfixes)
# shellcheck disable=SC2046
g++ "${flags[@]}" bench/baseline/pulse_window.cpp -o "$tools/pulse_window" $(pkg-config --cflags --libs gtk+-3.0)

results="build/bench-results/$(date +%Y%m%d-%H%M%S)"
mkdir -p "$results"
echo "== micro-benchmarks (headless backend, Release) =="
build-bench/bench/kestrova_micro_bench --benchmark_min_time=0.2 \
  --benchmark_out="$results/micro.json" --benchmark_out_format=json

# A private session bus for all programs alike, started without DISPLAY: the accessibility bus
# it launches on demand must not hold a connection to the X server, or the resetting server
# would never reset.
exec env -i PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 PYTHONDONTWRITEBYTECODE=1 \
  dbus-run-session -- /usr/bin/python3 bench/harness/benchmark.py \
  --presenter "$root/build/KestrovaUpdatePresenter" --baseline "$root/$tools/pulse_window" \
  --probe "$root/$tools/window_probe" --micro-results "$results/micro.json" --results "$root/$results" "$@"

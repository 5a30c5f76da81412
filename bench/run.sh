#!/usr/bin/env bash
# The whole benchmark in one command: builds the presenter with the X probe, the start-up tracer
# and the GTK 3 baseline (default preset) and the micro-benchmarks (bench preset), runs the
# micro-benchmarks, then compares the presenter with zenity, yad, kdialog and the baseline on a
# resetting and on a warm private Xvfb, traces where its start-up time goes and checks what each
# program's start leaves running. About 15 min.
# Extra arguments go to bench/harness/benchmark.py (for instance --rounds 3 for a quick look).
# Exit status: 0 when every goal passed, 1 when one failed, anything else on an error.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh test
# The default preset builds the presenter and the benchmark's own programs (bench/CMakeLists.txt).
cmake --preset default >/dev/null
cmake --build --preset default --target KestrovaUpdatePresenter window_probe pulse_window startup_trace
cmake --preset bench >/dev/null
cmake --build --preset bench --target kestrova_micro_bench
tools=build/bench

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
  --probe "$root/$tools/window_probe" --trace-library "$root/$tools/libstartup_trace.so" --micro-results "$results/micro.json" --results "$root/$results" "$@"

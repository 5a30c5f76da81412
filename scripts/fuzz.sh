#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer and runs each on its checked-in corpus.
#   scripts/fuzz.sh --bounded       a short run of each target (part of the test command)
#   scripts/fuzz.sh --minutes N     a longer run of each target
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=20
case "${1:---bounded}" in
  --bounded) ;;
  --minutes) seconds=$(( ${2:?minutes} * 60 )) ;;
  *) echo "usage: $0 [--bounded | --minutes N]" >&2; exit 64 ;;
esac

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

for target in parse failure-report; do
  binary=build-fuzz/fuzz/fuzz_${target//-/_}
  # New inputs go to a scratch folder; the checked-in corpus is only read.
  work=build-fuzz/corpus/$target
  mkdir -p "$work"
  log=build-fuzz/$target.log
  echo "fuzzing $target for ${seconds}s"
  status=0
  "$binary" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix=build-fuzz/ "$work" "fuzz/corpus/$target" >"$log" 2>&1 || status=$?
  grep -E '^stat::(number_of_executed_units|new_units_added)|ERROR|SUMMARY' "$log" || true
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$log" >&2
    echo "fuzzing $target failed; the input that failed is in build-fuzz/" >&2
    exit 1
  fi
done

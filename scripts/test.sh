#!/usr/bin/env bash
# Runs every test: set-up, the program's build with its unit, backend, end-to-end, package and
# documentation tests, the core on its own without GTK, the program built with clang, both
# sanitizer builds and the bounded fuzz runs.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
# The suites' parallel workers ("-n auto") follow the processors this run may use. Without this,
# pytest-xdist counts the machine's physical cores where psutil is installed (Orca brings it on
# Debian 13), which may be many more than the run has.
export PYTEST_XDIST_AUTO_NUM_WORKERS=${PYTEST_XDIST_AUTO_NUM_WORKERS:-$jobs}

bash scripts/setup.sh test

# Configures, builds and tests one preset.
run_preset() {
  local preset=$1 title=$2
  printf '\n==== %s\n' "$title"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  if [ "$preset" = headless ] && grep -E -q 'gtk-3\.0|gdk-pixbuf|glib-2\.0' build-headless/compile_commands.json; then
    echo "the headless build must not see any toolkit header" >&2
    exit 1
  fi
  ctest --preset "$preset" -j "$jobs"
}

run_preset default "program, unit, backend, end-to-end, package and documentation tests"
run_preset headless "core and headless backend without the toolkit"
# The program built with clang, for its thread-safety analysis of the locks; its tests are the
# default build's.
printf '\n==== %s\n' "the program built with clang (-Wthread-safety)"
cmake --preset clang >/dev/null
cmake --build --preset clang -j "$jobs"
# The sanitizer presets build the GTK program too, and run the unit and backend tests with the
# end-to-end tests marked "sanitized"; their options and suppressions are in the test presets.
run_preset asan "program, unit, backend and end-to-end tests under AddressSanitizer and UndefinedBehaviorSanitizer"
run_preset tsan "program, unit, backend and end-to-end tests under ThreadSanitizer"

printf '\n==== %s\n' "bounded fuzz runs"
bash scripts/fuzz.sh --bounded

printf '\n==== %s\n' "all tests passed"

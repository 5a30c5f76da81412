#!/usr/bin/env bash
# Runs every test: set-up, the program's build with its unit, backend and end-to-end tests, the
# core on its own without GTK, both sanitizer builds and the bounded fuzz runs.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

bash scripts/setup.sh

step() { printf '\n==== %s\n' "$*"; }

step "program, unit, backend and end-to-end tests"
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs"

step "core and headless backend without the toolkit"
cmake --preset headless >/dev/null
cmake --build --preset headless -j "$jobs"
if grep -E -q 'gtk-3\.0|gdk-pixbuf|glib-2\.0' build-headless/compile_commands.json; then
  echo "the headless build must not see any toolkit header" >&2
  exit 1
fi
ctest --preset headless -j "$jobs"

step "unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

step "unit tests under ThreadSanitizer"
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs"
TSAN_OPTIONS="halt_on_error=1" ctest --preset tsan -j "$jobs"

if [ -x scripts/fuzz.sh ]; then
  step "bounded fuzz runs"
  bash scripts/fuzz.sh --bounded
fi

step "all tests passed"

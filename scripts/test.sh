#!/usr/bin/env bash
# Installs what the build needs (Debian packages), checks the source layout, then builds and
# runs every test twice: once in a normal build and once under AddressSanitizer and
# UndefinedBehaviorSanitizer; and the test programs that start threads (CTest label "threads")
# a third time under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
python3 scripts/check_layout.py

jobs=$(nproc)
run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  ninja -C "$dir"
  (cd "$dir" && ctest -j "$jobs" --output-on-failure </dev/null)
}

run_suite build/release -DCMAKE_BUILD_TYPE=Release -DOCMO_BENCH=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite build/asan -DCMAKE_BUILD_TYPE=Debug -DOCMO_SANITIZE=ON
# ThreadSanitizer: only the library and the threaded tests are built, so that the run stays short.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOCMO_TSAN=ON >/dev/null
ninja -C build/tsan ocmo_thread_tests
(cd build/tsan && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest -j "$jobs" -L threads --output-on-failure </dev/null)

#!/usr/bin/env bash
# The tests that need no window system, built with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer, and a short run of each
# fuzz target (the fuzz_smoke_* tests), in build-san/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-san"
# -O1 keeps the build quick and the reports readable; assertions stay on.
cmake -S "$root" -B "$build" -G "Unix Makefiles" -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DTWV_FUZZ=ON
cmake --build "$build" -j"$(nproc)" --target platform_tests devices_tests compiler_tests \
  assembler_tests assembler_window_tests sim_tests e2e_tests compiler_fuzz assembler_fuzz hex_reader_fuzz \
  ini_file_fuzz editor_file_fuzz
cd "$build"
export ASAN_OPTIONS=strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"

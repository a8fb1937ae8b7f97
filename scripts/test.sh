#!/usr/bin/env bash
# Installs what is missing, builds the Debug build with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test through CTest.
# The test build is compiled by clang: with the sanitizers it compiles this
# code about four times faster than g++, and its undefined-behaviour checks
# include float-to-integer overflow. The release build (scripts/run.sh) stays
# on the system's g++.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
build=${NR_BUILD_DIR:-$root/build/test}
jobs=$(nproc)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug -DNR_SANITIZE=ON -DNR_BUILD_TESTS=ON \
  -DNR_SHARED_LIBS=ON -DNR_UNITY_BUILD=ON
cmake --build "$build" -j "$jobs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Two CTest slots a core: a test binary takes two, a journey one (see
# nr_test in cmake/NRTargets.cmake).
ctest --test-dir "$build" --output-on-failure -j "$((jobs * 2))"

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
# The journeys drive the program, the sample service and the second client
# in X windows and wait for the program about half of their time: they are
# built first and run while the test binaries compile. The compiles and the
# test binaries run at a lower priority, so that the journeys keep the pace
# they have on a quiet machine and the rest fills what they leave idle.
cmake --build "$build" -j "$jobs" --target microblog_pad nr_sample_service nr_journey_client
# Ten frames of the stacks where a block was allocated and freed are kept
# for a report (30 by default): walking and storing them at every allocation
# costs about a tenth of a journey's processor time. The stack of the faulty
# access itself is reported whole. Freed blocks wait in a quarantine of 64 MB
# (256 by default) before their memory is given out again: a use after free
# is still caught until 64 MB more has been freed, and the programs touch
# fewer fresh pages (the page faults cost the journeys about an eighth of
# their processor time with the larger one).
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:malloc_context_size=10:quarantine_size_mb=64}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
journey_log="$build/journeys.log"
early_log="$build/early-tests.log"
journey_jobs=$((jobs * 3 / 2 > 2 ? jobs * 3 / 2 : 2))
echo "The journeys run beside the build (${journey_jobs} at a time); their CTest output: $journey_log"
# Their own session, so that an early end of this script ends them and the
# programs, X servers and services they started. Without job control setsid
# runs CTest itself (no fork), so $! is the new group's id and waiting on it
# gives CTest's status.
set +m
setsid ctest --test-dir "$build/tests/journeys" --output-on-failure -j "$journey_jobs" >"$journey_log" 2>&1 &
journeys=$!
early=
compiles=
trap 'for g in $journeys $early $compiles; do kill -TERM -- -"$g" 2>/dev/null || true; done' EXIT
# The binaries labelled "early" (tests/CMakeLists.txt) are built first. Once
# the journeys are done they run while the rest compiles; the compiles then
# drop to the lowest priority, so that those binaries keep the pace they
# have on their own and the compiles fill their waits. (Started beside the
# journeys they would slow them: they wait for the journeys' end, or for the
# build's when it comes first.)
# A sharded binary's tests are named <binary>@<shard>: its target is <binary>.
early_tests=$(ctest --test-dir "$build/tests" -L early -N | sed -n 's/^ *Test *#[0-9]*: *//p' | sed 's/@[0-9]*$//' | sort -u)
[ -z "$early_tests" ] || nice -n 10 cmake --build "$build" -j "$jobs" --target $early_tests
setsid nice -n 10 cmake --build "$build" -j "$jobs" &
compiles=$!
while kill -0 "$journeys" 2>/dev/null && kill -0 "$compiles" 2>/dev/null; do sleep 1; done
kill -0 "$compiles" 2>/dev/null && renice -n 19 -g "$compiles" >/dev/null 2>&1 || true
echo "The early test binaries ($(echo $early_tests)) run now; their CTest output: $early_log"
setsid nice -n 10 ctest --test-dir "$build/tests" -L early --output-on-failure -j "$((jobs * 2))" >"$early_log" 2>&1 &
early=$!
build_status=0
wait "$compiles" || build_status=$?
compiles=
if [ "$build_status" -ne 0 ]; then
  echo "failed: the build, status $build_status" >&2
  exit 1
fi
# Two CTest slots a core: a busy test binary takes two, one that mostly waits
# one (see nr_test in cmake/NRTargets.cmake).
status=0
nice -n 10 ctest --test-dir "$build" --label-exclude 'journey|early' --output-on-failure -j "$((jobs * 2))" || status=$?
early_status=0
wait "$early" || early_status=$?
early=
journey_status=0
wait "$journeys" || journey_status=$?
trap - EXIT
echo "---- the early test binaries ----"
cat "$early_log"
echo "---- the journeys ----"
cat "$journey_log"
if [ "$status" -ne 0 ] || [ "$early_status" -ne 0 ] || [ "$journey_status" -ne 0 ]; then
  echo "failed: test binaries $status, early test binaries $early_status, journeys $journey_status" >&2
  exit 1
fi

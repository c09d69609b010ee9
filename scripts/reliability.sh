#!/usr/bin/env bash
# Sanitizer builds and runs: the unit, GUI and host tests under AddressSanitizer +
# UndefinedBehaviorSanitizer (leaks included), the two-thread stress test under
# ThreadSanitizer, and a time-boxed libFuzzer run of the saved-state parser,
# directly and through the VST3 bundle. Exits non-zero on any failure.
#
#   scripts/reliability.sh <juce-dir>
#
# Trees: build/asan (clang-14, address;undefined;fuzzer-no-link, also the
# fuzzers, the host tests and the bundle they load) and build/tsan (clang-14,
# thread). Both are Debug at -O1, so JUCE's own leak detector and assertions are in.
#
# HARKMERE_FUZZ_SECONDS (60) and HARKMERE_STRESS_SECONDS (8) set the run times.
set -euo pipefail

juce=${1:?usage: scripts/reliability.sh <juce-dir>}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))
fuzz_seconds=${HARKMERE_FUZZ_SECONDS:-60}
stress_seconds=${HARKMERE_STRESS_SECONDS:-8}
asan="$root/build/asan"
tsan="$root/build/tsan"
logs="$root/build/reliability-logs"
mkdir -p "$logs"

# JUCE builds its helper tool while configuring; let that use the cores too.
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs
export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=print_suppressions=0
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
display=(xvfb-run -a --server-args="-screen 0 1280x1024x24")

step() { printf '\n==> %s\n' "$*"; }
now() { date +%s; }
started=$(now)

# Runs a command with its output in a log; on failure shows the end of the log.
# JUCE's own leak detector only prints, so its report fails the step too.
run() {
  local name=$1; shift
  local log="$logs/$name.log" status=0
  local t0; t0=$(now)
  "$@" >"$log" 2>&1 || status=$?
  if [ "$status" -eq 0 ] && grep -q "Leaked objects detected" "$log"; then
    echo "JUCE's leak detector reported leaks" >>"$log"
    status=1
  fi
  if [ "$status" -ne 0 ]; then
    echo "FAILED: $name (exit $status); the end of $log:"
    grep -v "JUCE Assertion failure" "$log" | tail -n 80
    return "$status"
  fi
  local asserts; asserts=$(grep "JUCE Assertion failure" "$log" | sort | uniq -c | awk '{printf "%s%s x%s", sep, $6, $1; sep=", "}' || true)
  echo "ok: $name ($(( $(now) - t0 )) s)${asserts:+; JUCE debug assertions: $asserts}"
}

configure() {
  local tree=$1 sanitizers=$2; shift 2
  cmake -S "$root" -B "$tree" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    "-DCMAKE_C_FLAGS_DEBUG=-g -O1" "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" \
    -DHARKMERE_JUCE_DIR="$juce" -DHARKMERE_BUILD_TESTS=ON \
    "-DHARKMERE_SANITIZERS=$sanitizers" "$@"
}

step "seed corpus is what fuzz/make_corpus.py writes"
python3 "$root/fuzz/make_corpus.py" --check

step "configure build/asan and build/tsan"
"$root/scripts/deps.sh" forget-stale-tree "$asan" "$juce"
"$root/scripts/deps.sh" forget-stale-tree "$tsan" "$juce"
configure "$asan" "address;undefined;fuzzer-no-link" -DHARKMERE_BUILD_FUZZER=ON >"$logs/configure-asan.log" 2>&1 &
asan_configure=$!
configure "$tsan" "thread" >"$logs/configure-tsan.log" 2>&1 &
tsan_configure=$!
wait "$asan_configure" || { tail -n 40 "$logs/configure-asan.log"; exit 1; }
wait "$tsan_configure" || { tail -n 40 "$logs/configure-tsan.log"; exit 1; }
echo "ok ($(( $(now) - started )) s)"

step "build build/asan (unit, GUI, stress and host tests, the fuzzers, the bundle)"
run build-asan cmake --build "$asan" -j "$jobs" --target \
  harkmere_tests harkmere_gui_tests harkmere_stress harkmere_host_tests harkmere_state_fuzzer harkmere_vst3_state_fuzzer

# The ThreadSanitizer tree builds while the AddressSanitizer runs go on; the
# fuzzers take two cores of the eight for their time box.
run build-tsan cmake --build "$tsan" -j "$(( jobs > 3 ? jobs - 2 : 1 ))" --target harkmere_stress harkmere_tests &
tsan_build=$!

failed=0

step "AddressSanitizer + UndefinedBehaviorSanitizer: fuzzers (${fuzz_seconds} s each, on top of fuzz/corpus)"
fuzz() {
  local target=$1 corpus="$asan/fuzz-corpus/$1" artifacts="$asan/fuzz-artifacts"
  mkdir -p "$corpus" "$artifacts"
  "$asan/fuzz/$target" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=4096 -max_len=1048576 \
    -print_final_stats=1 -dict="$root/fuzz/state.dict" -artifact_prefix="$artifacts/$target-" \
    "$corpus" "$root/fuzz/corpus"
}
run fuzz-state fuzz harkmere_state_fuzzer &
fuzz_state=$!
run fuzz-vst3-state fuzz harkmere_vst3_state_fuzzer &
fuzz_vst3=$!

step "AddressSanitizer + UndefinedBehaviorSanitizer: unit, GUI, stress and host tests"
# The host tests load the bundle, whose sanitizer runtime is the executable's as
# for the VST3 fuzzer; they open no window, so they need no display and run beside.
run asan-host-tests "$asan/tests/host/harkmere_host_tests" &
host_tests=$!
run asan-tests "${display[@]}" ctest --test-dir "$asan" --output-on-failure --timeout 1200 -R '^(processor|gui|stress)$' || failed=1

wait "$host_tests" || failed=1
wait "$fuzz_state" || failed=1
wait "$fuzz_vst3" || failed=1
for name in fuzz-state fuzz-vst3-state; do
  grep -h "stat::number_of_executed_units" "$logs/$name.log" 2>/dev/null | sed "s/^/  $name: /" || true
done

step "ThreadSanitizer: stress test (${stress_seconds} s) and eight instances on their own threads"
if wait "$tsan_build"; then
  run tsan-stress timeout 600 "${display[@]}" "$tsan/tests/stress/harkmere_stress" "$stress_seconds" || failed=1
  grep -h "^stress:" "$logs/tsan-stress.log" | sed 's/^/  /' || true
  run tsan-instances timeout 600 "$tsan/tests/harkmere_tests" --gtest_filter='EightInstances.*' || failed=1
else
  failed=1
fi

echo
echo "reliability stage: $(( $(now) - started )) s; logs in ${logs#"$root"/}"
if [ "$failed" -ne 0 ]; then
  echo "reliability stage FAILED"
  exit 1
fi

#!/usr/bin/env bash
# Runs Steinberg's VST3 validator on a built bundle and checks its verdict.
#
#   scripts/validate.sh [--extensive] path/to/Harkmere.vst3
#
# The plug-in has one program without a name on purpose, so the validator's
# program scan fails exactly once. Any other failure, a different failing
# test, or a change in how many tests run is reported as a regression: the
# counts are pinned so that a test silently dropping out shows up too.
set -euo pipefail

usage() { echo "usage: $0 [--extensive] path/to/Harkmere.vst3" >&2; exit 2; }

mode=normal
args=()
if [ "${1:-}" = "--extensive" ]; then
  mode=extensive
  args=(-e)
  shift
fi
[ $# -eq 1 ] || usage
bundle=$1

case "$mode" in
  normal)    expected_passed=46;  expected_failed=1 ;;
  extensive) expected_passed=536; expected_failed=1 ;;
esac
expected_test="Scan Programs"
expected_error='^ERROR: Programlist [0-9]+->Program [0-9]+: has no name'

fail() {
  echo "validate ($mode): FAILED: $*"
  if [ -n "${output:-}" ]; then
    echo "----- validator output -----"
    printf '%s\n' "$output"
  fi
  exit 1
}

[ -d "$bundle" ] || fail "no bundle at '$bundle'"

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
validator=$("$here/deps.sh" validator) || fail "could not get the validator from scripts/deps.sh"

status=0
output=$("$validator" "${args[@]}" "$bundle" 2>&1) || status=$?

result=$(printf '%s\n' "$output" | grep -E '^Result: [0-9]+ tests passed, [0-9]+ tests failed$' || true)
[ -n "$result" ] || fail "no result line (validator exit status $status)"

passed=$(sed -E 's/^Result: ([0-9]+) tests passed.*/\1/' <<<"$result")
failed=$(sed -E 's/.* ([0-9]+) tests failed$/\1/' <<<"$result")

# A test's verdict line follows its "[Name]" header; pair each failure with it.
failed_tests=$(printf '%s\n' "$output" | awk '
  /^\[XXXXXXX Failed\]$/ { print name; next }
  /^\[Succeeded\]$/      { next }
  /^\[.*\]$/             { name = substr($0, 2, length($0) - 2) }')
errors=$(printf '%s\n' "$output" | grep -E '^ERROR' || true)

summary="$passed passed, $failed failed"
[ "$passed" -eq "$expected_passed" ] && [ "$failed" -eq "$expected_failed" ] \
  || fail "$summary; expected $expected_passed passed, $expected_failed failed"
[ "$failed_tests" = "$expected_test" ] \
  || fail "failing test(s): $(paste -sd';' <<<"$failed_tests"); expected only '$expected_test'"
[ "$(grep -c . <<<"$errors")" -eq 1 ] && grep -Eq "$expected_error" <<<"$errors" \
  || fail "unexpected validator errors: $(paste -sd';' <<<"$errors")"
[ "$status" -ne 0 ] || fail "validator exited 0 although a test failed"

echo "validate ($mode): OK: $summary; the one failure is the deliberately unnamed program ($expected_test)"

#!/usr/bin/env bash
# Builds and runs every test and check; exits non-zero on any failure.
# Installs missing packages and fetches JUCE and the VST3 SDK on the first run only.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/test"
jobs=$(nproc)

"$root/scripts/deps.sh" test-packages
juce=$("$root/scripts/deps.sh" juce)
"$root/scripts/deps.sh" validator >/dev/null

step() { printf '\n==> %s\n' "$*"; }

# JUCE builds its helper tool while configuring; let that use the cores too.
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs

# A tree built against another JUCE folder (a changed patch names a new one)
# cannot be configured again in place: JUCE's helper tool keeps the old path.
"$root/scripts/deps.sh" forget-stale-tree "$build" "$juce"

step "artwork is what tools/make_artwork.py generates"
python3 "$root/tools/make_artwork.py" --check

step "build (Release, tests on)"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DHARKMERE_JUCE_DIR="$juce" -DHARKMERE_BUILD_TESTS=ON >/dev/null
cmake --build "$build" -j "$jobs"

step "tests"
# The GUI tests need an X display; Xvfb gives them one without a screen.
xvfb-run -a --server-args="-screen 0 1280x1024x24" \
  ctest --test-dir "$build" --output-on-failure -j 4

step "sanitizers, stress and fuzzing"
"$root/scripts/reliability.sh" "$juce"

echo
echo "All tests and checks passed."

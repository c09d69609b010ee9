#!/usr/bin/env bash
# Builds the Release VST3 and installs it for the current user (~/.vst3).
# Installs missing build packages and fetches JUCE on the first run only.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/release"
dest="${VST3_INSTALL_DIR:-$HOME/.vst3}"

"$root/scripts/deps.sh" packages
juce=$("$root/scripts/deps.sh" juce)
"$root/scripts/deps.sh" forget-stale-tree "$build" "$juce"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DHARKMERE_JUCE_DIR="$juce" -DHARKMERE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target Harkmere_VST3 -j "$(nproc)"

bundle="$build/Harkmere_artefacts/Release/VST3/Harkmere.vst3"
mkdir -p "$dest"
rm -rf "$dest/Harkmere.vst3"
cp -R "$bundle" "$dest/"
echo "Installed Harkmere.vst3 to $dest/Harkmere.vst3"

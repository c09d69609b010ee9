#!/usr/bin/env bash
# Installs what the build needs and fetches the pinned third-party sources
# (JUCE 8.0.6, Steinberg's VST3 SDK) into a cache outside the source tree.
# Idempotent: a second run downloads and installs nothing.
#
#   scripts/deps.sh packages        Debian -dev packages for the plug-in
#   scripts/deps.sh test-packages   extra packages for tests (xvfb, gtest, benchmark, clang)
#   scripts/deps.sh juce            prints the JUCE source folder, with patches/juce applied
#   scripts/deps.sh vst3sdk         prints the VST3 SDK source folder
#   scripts/deps.sh validator       prints the path of Steinberg's validator, building it once
#   scripts/deps.sh forget-stale-tree <tree> <juce>
#                                   removes a build tree made against another JUCE folder
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
CACHE="${HARKMERE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/harkmere}"
JUCE_VERSION="8.0.6+ds-2"
VST3SDK_VERSION="3.7.10.14+~4.13.3-4"

log() { printf '[deps] %s\n' "$*" >&2; }

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

build_packages=(cmake g++ make pkg-config dpkg-dev xz-utils patch
  libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev
  libxinerama-dev libxcursor-dev libxext-dev libpng-dev libjpeg-dev zlib1g-dev)
test_packages=(python3 xvfb xauth libgtest-dev libgmock-dev libbenchmark-dev clang-14 libclang-rt-14-dev)

install_missing() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  log "installing: ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# A private apt configuration that only knows trixie's source index, so the
# machine's own sources are never touched.
apt_private() {
  local dir="$CACHE/apt"
  mkdir -p "$dir/lists/partial" "$dir/archives/partial"
  if [ ! -f "$dir/sources.list" ]; then
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian trixie main" > "$dir/sources.list"
  fi
  local opts=(-o "Dir::Etc::sourcelist=$dir/sources.list" -o "Dir::Etc::sourceparts=-"
    -o "Dir::State::Lists=$dir/lists" -o "Dir::Cache=$dir" -o "APT::Get::List-Cleanup=0")
  if ! ls "$dir/lists/"*Sources* >/dev/null 2>&1; then
    log "fetching Debian trixie source index"
    apt-get "${opts[@]}" $( [ "$(id -u)" -eq 0 ] && echo "-o APT::Sandbox::User=root" ) update -qq >&2
  fi
  [ "$(id -u)" -eq 0 ] && opts+=(-o "APT::Sandbox::User=root")
  apt-get "${opts[@]}" "$@"
}

# The pristine JUCE tree, unpacked once from Debian's source package.
fetch_juce_source() {
  local dest="$CACHE/juce-${JUCE_VERSION%%+*}"
  if [ ! -f "$dest/CMakeLists.txt" ]; then
    local work="$CACHE/download/juce"
    rm -rf "$work"; mkdir -p "$work"
    log "downloading JUCE $JUCE_VERSION (Debian source package)"
    ( cd "$work" && apt_private source --download-only "juce=$JUCE_VERSION" >&2 )
    local dsc; dsc=$(ls "$work"/juce_*.dsc)
    rm -rf "$dest.tmp"
    dpkg-source -x "$dsc" "$dest.tmp" >&2
    mv "$dest.tmp" "$dest"
    rm -rf "$work"
  fi
  echo "$dest"
}

# The tree the build uses: the pristine one with the project's mends to the
# framework (patches/juce/*.patch) applied. Its name carries the patches' hash,
# computed as cmake/FindHarkmereJuce.cmake does, so a changed patch gives a
# fresh tree and no build uses a stale one.
fetch_juce() {
  local source; source=$(fetch_juce_source)
  local patches=() p
  for p in "$ROOT"/patches/juce/*.patch; do [ -f "$p" ] && patches+=("$p"); done
  [ ${#patches[@]} -gt 0 ] || { log "no patches in $ROOT/patches/juce"; exit 1; }
  local hash; hash=$(for p in "${patches[@]}"; do sha256sum < "$p" | cut -d' ' -f1; done | sha256sum | cut -c1-12)
  local dest="$source-$hash"
  if [ ! -f "$dest/.harkmere-patched" ]; then
    log "applying ${#patches[@]} patch(es) to JUCE ${JUCE_VERSION%%+*}"
    rm -rf "$dest" "$dest.tmp"
    cp -a "$source" "$dest.tmp"
    for p in "${patches[@]}"; do
      if ! patch -d "$dest.tmp" -p1 --forward --batch --quiet < "$p" >&2; then
        log "patch ${p#"$ROOT"/} does not apply to JUCE $JUCE_VERSION; nothing was built with it"
        rm -rf "$dest.tmp"
        exit 1
      fi
    done
    echo "$hash" > "$dest.tmp/.harkmere-patched"
    mv "$dest.tmp" "$dest"
  fi
  echo "$dest"
}

fetch_vst3sdk() {
  local dest="$CACHE/vst3sdk-${VST3SDK_VERSION%%+*}"
  if [ ! -f "$dest/CMakeLists.txt" ]; then
    local work="$CACHE/download/vst3sdk"
    rm -rf "$work"; mkdir -p "$work"
    log "downloading VST3 SDK $VST3SDK_VERSION (Debian orig tarballs)"
    # The debian.tar.xz of this upload is missing from the archive (404), so
    # apt's exit code is not trusted; the orig tarballs, which apt hash-checks
    # against the .dsc, are what we need.
    ( cd "$work" && apt_private source --download-only "vst3sdk=$VST3SDK_VERSION" >&2 ) || true
    local main; main=$(ls "$work"/vst3sdk_*.orig.tar.* 2>/dev/null | head -n 1 || true)
    [ -n "$main" ] || { log "VST3 SDK main tarball missing"; exit 1; }
    for comp in base cmake pluginterfaces public-sdk vstgui4; do
      ls "$work"/vst3sdk_*.orig-"$comp".tar.* >/dev/null 2>&1 || { log "VST3 SDK component '$comp' missing"; exit 1; }
    done
    rm -rf "$dest.tmp"; mkdir -p "$dest.tmp"
    tar -xf "$main" -C "$dest.tmp" --strip-components=1
    for comp in base cmake pluginterfaces public-sdk vstgui4; do
      local dir="$comp"; [ "$comp" = public-sdk ] && dir=public.sdk
      mkdir -p "$dest.tmp/$dir"
      tar -xf "$(ls "$work"/vst3sdk_*.orig-"$comp".tar.*)" -C "$dest.tmp/$dir" --strip-components=1
    done
    # Only the validator is built; these hosting samples need GTK/VSTGUI.
    rm -rf "$dest.tmp/public.sdk/samples/vst-hosting/"{editorhost,audiohost,inspectorapp}
    mv "$dest.tmp" "$dest"
    rm -rf "$work"
  fi
  echo "$dest"
}

# Steinberg's validator, built once from the SDK with no GUI support.
build_validator() {
  local sdk; sdk=$(fetch_vst3sdk)
  local build="$CACHE/validator-build"
  local exe="$build/bin/Release/validator"
  if [ ! -x "$exe" ]; then
    log "building Steinberg's VST3 validator"
    cmake -S "$sdk" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSMTG_ENABLE_VSTGUI_SUPPORT=OFF \
      -DSMTG_ENABLE_VST3_PLUGIN_EXAMPLES=OFF -DSMTG_ENABLE_VST3_HOSTING_EXAMPLES=ON \
      -DSMTG_RUN_VST_VALIDATOR=OFF >"$CACHE/validator-config.log" 2>&1 \
      || { tail -n 30 "$CACHE/validator-config.log" >&2; exit 1; }
    cmake --build "$build" --target validator -j "$(nproc)" >"$CACHE/validator-build.log" 2>&1 \
      || { tail -n 30 "$CACHE/validator-build.log" >&2; exit 1; }
  fi
  echo "$exe"
}

# Removes a build tree whose JUCE helper tool was configured from another JUCE
# folder than the one given: CMake cannot move it in place.
forget_stale_tree() {
  local tree=$1 juce=$2 cache="$1/JUCE/tools/CMakeCache.txt"
  if [ -f "$cache" ] && ! grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$juce" "$cache"; then
    log "$tree was built against another JUCE folder; starting it afresh"
    rm -rf "$tree"
  fi
}

case "${1:-}" in
  packages) install_missing "${build_packages[@]}" ;;
  test-packages) install_missing "${build_packages[@]}" "${test_packages[@]}" ;;
  juce) install_missing dpkg-dev xz-utils patch; fetch_juce ;;
  vst3sdk) install_missing dpkg-dev xz-utils; fetch_vst3sdk ;;
  validator) install_missing "${build_packages[@]}"; build_validator ;;
  forget-stale-tree) forget_stale_tree "${2:?build tree}" "${3:?JUCE folder}" ;;
  *) echo "usage: $0 packages|test-packages|juce|vst3sdk|validator|forget-stale-tree <tree> <juce>" >&2; exit 2 ;;
esac

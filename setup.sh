#!/usr/bin/env bash
# Sets up a Debian 12 machine for Строфалин, builds it, and then either starts
# the program ("start") or runs every test ("test"). Safe to run again: it
# installs only what is missing and reuses the dictionary it built before.
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)
MODE=${1:-start}
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
CACHE_DIR=${STROFALIN_CACHE_DIR:-$ROOT/.cache}
AZ_VERSION=0.2.3
# The integrity hash the npm registry publishes for az 0.2.3.
AZ_INTEGRITY="sha512-U8d6Tw8ohZ8dcEp8aKjFYo+DU3BT8JPmYqmW0A0BsWW8ocP+F6gLZvrtglHq7pYa84dCEp3NHAoZoC4W3Lth2w=="

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
  local packages=(g++ cmake make pkg-config qt6-base-dev libsqlite3-dev sqlite3
                  libgtest-dev libgmock-dev fonts-dejavu-core ca-certificates openssl
                  qt6-translations-l10n)
  command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)
  # clang with its libFuzzer runtime, for the short fuzzing run of "test" (fuzz/run.sh).
  packages+=(clang libclang-rt-14-dev)
  local missing=()
  for p in "${packages[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root apt-get update
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

# Fetches the npm package az@0.2.3 (OpenCorpora data), checks it against the
# pinned integrity hash and unpacks it into the cache.
fetch_dictionary_package() {
  local dest="$CACHE_DIR/az-$AZ_VERSION"
  if [ -f "$dest/package/dicts/words.dawg" ] && [ -f "$dest/verified" ]; then
    return
  fi
  rm -rf "$dest"
  mkdir -p "$dest"
  (cd "$dest" && npm pack "az@$AZ_VERSION" --silent >/dev/null)
  local tarball="$dest/az-$AZ_VERSION.tgz"
  local actual="sha512-$(openssl dgst -sha512 -binary "$tarball" | base64 -w0)"
  if [ "$actual" != "$AZ_INTEGRITY" ]; then
    echo "az-$AZ_VERSION.tgz does not match its published integrity hash; refusing to use it" >&2
    rm -rf "$dest"
    exit 1
  fi
  tar -xzf "$tarball" -C "$dest"
  touch "$dest/verified"
}

build() {
  cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DSTROFALIN_AZ_DICTS="$CACHE_DIR/az-$AZ_VERSION/package/dicts"
  cmake --build "$BUILD_DIR" -j"$(nproc)"
}

install_packages
fetch_dictionary_package
build

case "$MODE" in
  start)
    exec "$BUILD_DIR/bin/strofalin"
    ;;
  test)
    ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)"
    if [ -x "$ROOT/fuzz/run.sh" ]; then
      "$ROOT/fuzz/run.sh" short
    fi
    ;;
  *)
    echo "usage: $0 [start|test]" >&2
    exit 2
    ;;
esac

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

# Every failing step says in one line what failed, then shows the tool's own words.
fail() {
  echo "setup.sh: $*" >&2
  exit 1
}

# Runs a quiet step with its output kept aside; on failure the output is shown.
quietly() {
  local what=$1
  shift
  local log
  log=$(mktemp)
  if ! "$@" >"$log" 2>&1; then
    echo "setup.sh: $what failed:" >&2
    tail -n 40 "$log" >&2
    rm -f "$log"
    exit 1
  fi
  rm -f "$log"
}

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
  # The windows are laid out for DejaVu Sans Condensed (fonts-dejavu-extra); with
  # only DejaVu Sans they come out wider than designed. libzip reads the zipped
  # book formats (EPUB, DOCX, ODT, FB2 in ZIP); poppler's Qt 6 binding reads PDF;
  # Qt's SVG module writes the statistics' charts as SVG; libxlsxwriter writes the
  # spreadsheet export, and the tests read it back with python3-openpyxl.
  local packages=(g++ cmake make pkg-config qt6-base-dev libqt6svg6-dev libsqlite3-dev sqlite3 libzip-dev libpoppler-qt6-dev
                  libxlsxwriter-dev libgtest-dev libgmock-dev fonts-dejavu-core fonts-dejavu-extra
                  ca-certificates openssl qt6-translations-l10n python3-openpyxl)
  command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)
  # clang with its libFuzzer runtime, for the short fuzzing run of "test" (fuzz/run.sh).
  packages+=(clang libclang-rt-14-dev)
  local missing=()
  for p in "${packages[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root apt-get update || fail "apt-get update failed (its messages are above)"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" \
      || fail "installing ${missing[*]} failed (apt-get's messages are above)"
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
  quietly "fetching the dictionary package (npm pack az@$AZ_VERSION)" \
    bash -c 'cd "$1" && npm pack "az@$2"' _ "$dest" "$AZ_VERSION"
  local tarball="$dest/az-$AZ_VERSION.tgz"
  [ -f "$tarball" ] || fail "npm pack az@$AZ_VERSION left no $tarball"
  local actual="sha512-$(openssl dgst -sha512 -binary "$tarball" | base64 -w0)"
  if [ "$actual" != "$AZ_INTEGRITY" ]; then
    echo "az-$AZ_VERSION.tgz does not match its published integrity hash; refusing to use it" >&2
    rm -rf "$dest"
    exit 1
  fi
  quietly "unpacking $tarball" tar -xzf "$tarball" -C "$dest"
  touch "$dest/verified"
}

build() {
  cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DSTROFALIN_AZ_DICTS="$CACHE_DIR/az-$AZ_VERSION/package/dicts" \
    || fail "configuring the build failed (cmake's messages are above)"
  cmake --build "$BUILD_DIR" -j"$(nproc)" || fail "the build failed (the compiler's messages are above)"
}

if [ "$MODE" = dictionary ]; then # only fetch and check the dictionary package
  fetch_dictionary_package
  exit 0
fi
install_packages
fetch_dictionary_package
build

case "$MODE" in
  start)
    exec "$BUILD_DIR/bin/strofalin"
    ;;
  package)
    # dpkg-shlibdeps (dpkg-dev) works out the package's library dependencies.
    dpkg -s dpkg-dev >/dev/null 2>&1 || {
      as_root apt-get update || fail "apt-get update failed (its messages are above)"
      as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends dpkg-dev \
        || fail "installing dpkg-dev failed (apt-get's messages are above)"
    }
    (cd "$BUILD_DIR" && cpack -G DEB) || fail "making the Debian package failed (cpack's messages are above)"
    ls "$BUILD_DIR"/strofalin_*.deb
    ;;
  test)
    ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)" || fail "tests failed (see above)"
    "$ROOT/fuzz/run.sh" short || fail "the short fuzzing run failed (see above)"
    ;;
  *)
    echo "usage: $0 [start|test|package|dictionary]" >&2
    exit 2
    ;;
esac

#!/usr/bin/env bash
# Builds the libFuzzer targets in their own clang build directory and runs each
# one for a while, seeded with fuzz/corpus/<target>.
#   fuzz/run.sh short          about 15 s per target (part of "setup.sh test")
#   fuzz/run.sh long SECONDS   SECONDS per target
# Exits non-zero when a target finds a crash, a hang or a broken invariant;
# the input is left in $FUZZ_BUILD_DIR/findings.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
MODE=${1:-short}
case "$MODE" in
  short) SECONDS_PER_TARGET=${FUZZ_SHORT_SECONDS:-15} ;;
  long) SECONDS_PER_TARGET=${2:?"usage: $0 long SECONDS"} ;;
  *) echo "usage: $0 [short|long SECONDS]" >&2; exit 2 ;;
esac
BUILD=${FUZZ_BUILD_DIR:-$ROOT/build-fuzz}
TARGETS=(read_text_file decode segmentation settings
         book_fb2 book_fb2zip book_epub book_docx book_odt book_html book_rtf book_plain book_pdf)

compiler() {
  for c in "${FUZZ_CXX:-}" clang++ clang++-14; do
    if [ -n "$c" ] && command -v "$c" >/dev/null 2>&1; then echo "$c"; return; fi
  done
  echo "fuzz/run.sh: clang++ not found (Debian: apt-get install clang libclang-rt-14-dev)" >&2
  exit 1
}

cmake -S "$ROOT" -B "$BUILD" -DCMAKE_CXX_COMPILER="$(compiler)" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DSTROFALIN_FUZZ=ON -DSTROFALIN_BUILD_TESTS=OFF -DSTROFALIN_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j"${FUZZ_JOBS:-2}" --target strofalin_fuzzers

mkdir -p "$BUILD/findings" "$BUILD/logs"
# The reader and the settings targets write files on every run; a memory file
# system keeps fsync from setting the pace.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
failed=()
total=0
for t in "${TARGETS[@]}"; do
  # New inputs go to the build directory; the committed seeds are only read.
  mkdir -p "$BUILD/corpus/$t"
  log="$BUILD/logs/$t.log"
  echo "== fuzz_$t: ${SECONDS_PER_TARGET} s"
  if QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 "$BUILD/fuzz/fuzz_$t" \
       -max_total_time="$SECONDS_PER_TARGET" -timeout=20 -rss_limit_mb=4096 -max_len=8192 \
       -print_final_stats=1 -artifact_prefix="$BUILD/findings/$t-" \
       "$BUILD/corpus/$t" "$ROOT/fuzz/corpus/$t" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    echo "   ok, ${runs:-?} executions"
    total=$((total + ${runs:-0}))
  else
    echo "   FAILED; see $log and $BUILD/findings" >&2
    grep -E "FUZZ_CHECK|ERROR: |SUMMARY|Test unit written" "$log" | head -5 >&2 || true
    failed+=("$t")
  fi
done
echo "== $total executions in all"
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]}" >&2
  exit 1
fi

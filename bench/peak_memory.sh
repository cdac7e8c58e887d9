#!/usr/bin/env bash
# Peak memory of indexing one large text file with strofalin-cli, as a ratio to
# the file's size. The file is made by repeating the corpus texts (UTF-8, their
# byte-order marks removed) until it holds at least SIZE_MB.
#
#   bench/peak_memory.sh BIN_DIR CORPUS_DIR [SIZE_MB] [WORK_DIR]
#
# Prints the file size, the maximum resident set size (/usr/bin/time -v) and
# their ratio; the target is at most 3.
set -euo pipefail
bin=$1
corpus=$2
size_mb=${3:-1024}
work=${4:-$(mktemp -d)}
mkdir -p "$work"
text="$work/large-${size_mb}.txt"
if [ ! -f "$text" ]; then
  chunk="$work/corpus.txt"
  : >"$chunk"
  for f in "$corpus"/*.txt; do
    sed '1s/^\xEF\xBB\xBF//' "$f" >>"$chunk"
    printf '\r\n' >>"$chunk"
  done
  target=$((size_mb * 1024 * 1024))
  : >"$text"
  while [ "$(stat -c %s "$text")" -lt "$target" ]; do
    cat "$chunk" >>"$text"
  done
  rm -f "$chunk"
fi
db="$work/peak.db"
rm -f "$db"
/usr/bin/time -v "$bin/strofalin-cli" index --new "$db" "$text" >"$work/index.log" 2>&1 || {
  echo "indexing failed; see $work/index.log" >&2
  exit 1
}
bytes=$(stat -c %s "$text")
peak_kib=$(sed -n 's/^\s*Maximum resident set size (kbytes): //p' "$work/index.log")
wall=$(sed -n 's/^\s*Elapsed (wall clock) time.*: //p' "$work/index.log")
sentences=$("$bin/sqlite3" "$db" "select count(*) from sequences")
awk -v b="$bytes" -v k="$peak_kib" -v w="$wall" -v s="$sentences" 'BEGIN {
  printf "file %.0f MB, %d sentences, peak RSS %.0f MB, ratio %.2f (target <= 3), wall %s\n",
         b / 1048576, s, k / 1024, k * 1024 / b, w }'

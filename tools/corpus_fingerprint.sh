#!/usr/bin/env bash
# Indexes a folder of texts with strofalin-cli into a new database and prints a
# fingerprint of what was stored and found: the row counts and a hash of each
# table, and the byte size and hash of the search output for a fixed set of
# queries. Two builds that store and find the same print the same lines.
#
#   tools/corpus_fingerprint.sh BIN_DIR CORPUS_DIR [WORK_DIR]
set -euo pipefail
bin=$1
corpus=$2
work=${3:-$(mktemp -d)}
mkdir -p "$work"
db="$work/fingerprint.db"
rm -f "$db"
"$bin/strofalin-cli" index --new "$db" "$corpus"/*.txt >"$work/index.log" 2>&1
sqlite=$bin/sqlite3
for table in books sequences words unknown_words; do
  count=$("$sqlite" "$db" "select count(*) from $table")
  # Books keep their full paths; the corpus folder is cut off so two clones compare.
  hash=$("$sqlite" "$db" "select * from $table order by 1" | sed "s|$corpus/||" | sha256sum | cut -c1-16)
  echo "$table rows=$count sha=$hash"
done
queries=("мир" "война" "не" "сказал он" "князь Мышкин" "красный" "идти домой" "ищу")
for mode in "" "--exact"; do
  out="$work/search${mode}.txt"
  : >"$out"
  for q in "${queries[@]}"; do
    "$bin/strofalin-cli" search $mode --before 1 --after 1 --limit 200 -q "$q" "$db" >>"$out" 2>/dev/null
  done
  echo "search ${mode:-any-form} bytes=$(wc -c <"$out") sha=$(sha256sum <"$out" | cut -c1-16)"
done

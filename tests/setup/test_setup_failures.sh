#!/usr/bin/env bash
# A failing download in setup.sh must say what failed and show the tool's own
# error, never stop in silence. npm is replaced by a stand-in that fails the way
# a machine without network or with a broken certificate store does.
#   test_setup_failures.sh SOURCE_DIR
set -u
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"
cat >"$work/bin/npm" <<'NPM'
#!/bin/sh
echo "npm error code UNABLE_TO_GET_ISSUER_CERT_LOCALLY" >&2
echo "npm error request to the registry failed, reason: unable to get local issuer certificate" >&2
exit 1
NPM
chmod +x "$work/bin/npm"

status=0
PATH="$work/bin:$PATH" STROFALIN_CACHE_DIR="$work/cache" \
  bash "$source_dir/setup.sh" dictionary >"$work/out" 2>"$work/err" || status=$?

failed=0
check() {
  if ! grep -qF -- "$1" "$work/err"; then
    echo "FAIL: standard error lacks: $1" >&2
    failed=1
  fi
}
if [ "$status" -eq 0 ]; then
  echo "FAIL: setup.sh reported success although npm failed" >&2
  failed=1
fi
check "setup.sh: fetching the dictionary package (npm pack az@0.2.3) failed:"
check "unable to get local issuer certificate"
if [ "$failed" -ne 0 ]; then
  echo "--- standard error was:" >&2
  cat "$work/err" >&2
  exit 1
fi
echo "PASS: a failing npm is named, with its own error"

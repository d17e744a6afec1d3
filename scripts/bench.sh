#!/usr/bin/env bash
# Builds and runs every benchmark; each prints lines "name: value unit".
# PostgreSQL figures come from a throw-away cluster on 127.0.0.1 when the
# server packages are there (scripts/test.sh installs them).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/deps.sh build
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
cluster=""
if [ -z "${QUOVIX_BENCH_PG:-}" ] && out=$("$root/scripts/pg-cluster.sh" 2>/dev/null); then
  cluster=$(sed -n 's/^dir=//p' <<<"$out")
  export QUOVIX_BENCH_PG=$(sed -n 's/^pg=//p' <<<"$out")
  trap '"$root/scripts/pg-cluster.sh" stop "$cluster" || true' EXIT
fi
for b in build/bench/bench_*; do
  [ -x "$b" ] && "$b"
done

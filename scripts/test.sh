#!/usr/bin/env bash
# Installs what is missing, builds the tests with the address and
# undefined-behaviour sanitizers into build-test/ (scripts/run.sh keeps the
# optimised build/), and runs every test through ctest: database tests on
# SQLite and on a throw-away PostgreSQL cluster.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/deps.sh test
scripts/build.sh --sanitized

cluster=""
if [ -z "${QUOVIX_TEST_PG:-}" ]; then
  if out=$("$root/scripts/pg-cluster.sh"); then
    cluster=$(sed -n 's/^dir=//p' <<<"$out")
    export QUOVIX_TEST_PG=$(sed -n 's/^pg=//p' <<<"$out")
    trap '"$root/scripts/pg-cluster.sh" stop "$cluster" || true' EXIT
  else
    echo "PostgreSQL could not be started: database tests run on SQLite only" >&2
  fi
fi
export QT_QPA_PLATFORM=offscreen
cd build-test
ctest --output-on-failure --timeout 1200 "$@"

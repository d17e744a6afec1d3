#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through ctest:
# database tests on SQLite and on a throw-away PostgreSQL cluster.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/deps.sh test
# The tests run on their own build with AddressSanitizer and
# UndefinedBehaviorSanitizer, so a memory fault fails the run; the program
# scripts/run.sh builds (build/) stays optimised.
if [ ! -f build-test/build.ninja ]; then
  cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUOVIX_SANITIZE=ON
fi
cmake --build build-test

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
# Sanitized binaries run two to three times slower than optimised ones.
ctest --output-on-failure --timeout 3600 "$@"

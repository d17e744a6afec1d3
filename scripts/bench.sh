#!/usr/bin/env bash
# Builds and runs every benchmark; each prints lines "name: value unit".
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
for b in build/bench/bench_*; do
  [ -x "$b" ] && "$b"
done

#!/usr/bin/env bash
# Configures (once) and builds everything into build/, optimised; with
# --sanitized first, the test build into build-test/ instead (address and
# undefined-behaviour sanitizers, see cmake/Quovix.cmake).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build sanitize=OFF
if [ "${1:-}" = --sanitized ]; then
  dir=build-test sanitize=ON
  shift
fi
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUOVIX_SANITIZE=$sanitize
fi
cmake --build "$dir" "$@"

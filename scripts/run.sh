#!/usr/bin/env bash
# Installs what is missing, builds and starts the desktop program.
# Extra arguments go to the program (e.g. --data-dir DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh run
scripts/build.sh
exec build/src/app/quovix "$@"

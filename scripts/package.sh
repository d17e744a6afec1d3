#!/usr/bin/env bash
# Builds the programs and the Debian package build/quovix_VERSION_ARCH.deb,
# then prints its size. Extra arguments go to the build (e.g. -j2).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh package
scripts/build.sh --target quovix quovix-admin quovix_package_files "$@"
rm -f build/quovix_*.deb
(cd build && cpack -G DEB >cpack.log) || { cat build/cpack.log >&2; exit 1; }
deb=$(ls build/quovix_*.deb)
bytes=$(stat -c %s "$deb")
echo "package: $deb"
echo "package size: $bytes bytes ($(( (bytes + 1023) / 1024 )) KiB), installed $(dpkg-deb -f "$deb" Installed-Size) KiB"

#!/usr/bin/env bash
# Installs the Debian packages Quovix needs that are not there yet.
# Usage: scripts/deps.sh [build|run|package|test]   (each adds to build;
# test includes run and package)
set -euo pipefail
what=${1:-build}

pkgs=(build-essential cmake ninja-build ccache pkg-config
      qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql
      libsodium-dev libsqlite3-dev libxlsxwriter-dev fonts-noto-cjk
      libqrencode-dev zlib1g-dev sqlite3  # sqlite3: the shell the csv export is measured against
      libzip-dev libfreexl-dev  # spreadsheet import: xlsx containers, old .xls workbooks
      libpq-dev  # the server's own error codes for 测试连接; a lost or silent server is noticed on the connection
      fonts-arphic-uming fonts-wqy-zenhei  # report fonts whose Chinese text extracts correctly from PDFs
      libcups2-dev)  # printing asks CUPS whether a printer takes the job
package=(dpkg-dev file)  # cpack reads the programs' libraries with file and dpkg-shlibdeps
case "$what" in
  run)  pkgs+=(qt6-qpa-plugins qt6-translations-l10n  # Qt's own dialogs and menus in Chinese
              postgresql-client) ;;  # pg_dump and pg_restore: backups of a set on a server
  package) pkgs+=("${package[@]}") ;;
  test) pkgs+=(qt6-qpa-plugins qt6-translations-l10n postgresql postgresql-client poppler-utils unzip
               "${package[@]}" desktop-file-utils  # desktop-file-validate checks the menu entry
               python3-openpyxl python3-xlwt xlsx2csv  # import tests write workbooks; the reader is measured against xlsx2csv
               cups cups-client printer-driver-cups-pdf) ;;  # print tests start a CUPS of their own with a PDF printer
esac

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"

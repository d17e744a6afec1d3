#!/usr/bin/env bash
# Makes the Debian package from this build the way scripts/package.sh does
# and checks what an administrator gets: the files and their modes, the
# declared dependencies, the menu entry, a manual page naming every command
# and option of quovix-admin, and programs that run from the unpacked
# package and find their delivered files there, as they do in the build tree.
# Usage: check-package.sh CPACK BUILD_DIR SOURCE_DIR
set -uo pipefail
cpack=$1
build=$(cd "$2" && pwd -P)
src=$(cd "$3" && pwd -P)
work=$(mktemp -d /tmp/quovix-package.XXXXXX)
work=$(cd "$work" && pwd -P)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

if ! "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  exit 1
fi
deb=$(ls "$work"/out/*.deb)
field() { dpkg-deb -f "$deb" "$1"; }
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

# --- control fields
version=$(field Version)
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "quovix_${version}_${arch}.deb" ] || fail "file name $(basename "$deb")"
while IFS='=' read -r name want; do
  [ "$(field "$name")" = "$want" ] || fail "$name is '$(field "$name")', not '$want'"
done <<EOT
Package=quovix
Architecture=$arch
Version=$(sed -n 's/^project(Quovix VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
EOT
[ -n "$(field Maintainer)" ] && [ -n "$(field Description)" ] || fail "no maintainer or description"

# --- dependencies: what the programs load or run, nothing of the build
depends=$(field Depends | tr ',|' '\n\n' | sed 's/(.*)//; s/[[:space:]]//g' | sed '/^$/d' | sort -u)
echo "Depends: $(echo $depends)"
for want in '^libqt6core6' '^libqt6gui6' '^libqt6widgets6' '^libqt6sql6' '^libqt6printsupport6' '^libqt6network6' \
            '^libqt6sql6-sqlite$' '^libqt6sql6-psql$' '^qt6-qpa-plugins$' '^qt6-translations-l10n$' \
            '^fonts-noto-cjk$' '^fonts-arphic-uming$' '^fonts-wqy-zenhei$' '^postgresql-client$' \
            '^libsodium[0-9]' '^libsqlite3-0' '^libxlsxwriter' '^libqrencode[0-9]' '^libc6' '^libstdc\+\+6'; do
  grep -Eq "$want" <<<"$depends" || fail "Depends lacks $want"
done
bad=$(grep -E -- '-dev$|-dev-tools$|^(build-essential|cmake|ninja-build|ccache|pkg-?conf|gcc|g\+\+|make|file|sqlite3|postgresql|poppler-utils|unzip|desktop-file-utils)$' <<<"$depends")
[ -z "$bad" ] || fail "Depends has build or test tools: $(echo $bad)"

# --- contents: exactly these files, owned by root, with these modes
want=(./usr/bin/quovix ./usr/bin/quovix-admin
      ./usr/share/applications/quovix.desktop
      ./usr/share/man/man1/quovix-admin.1.gz
      ./usr/share/doc/quovix/report-templates.md
      ./usr/share/quovix/help/quote-window.png
      ./usr/share/quovix/help/quovix-help.html)
for size in 16 32 48 64 128 256; do want+=("./usr/share/icons/hicolor/${size}x${size}/apps/quovix.png"); done
for t in "$src"/src/reports/templates/*.qxr; do want+=("./usr/share/quovix/templates/${t##*/}"); done
dpkg-deb -c "$deb" >"$work/contents"
awk '$1 !~ /^d/ {print $6}' "$work/contents" | sort >"$work/files"
printf '%s\n' "${want[@]}" | sort >"$work/want"
diff -u "$work/want" "$work/files" >&2 || fail "package files differ from the list above (- missing, + unexpected)"
awk '$2 != "root/root" {print $6}' "$work/contents" | grep . >&2 && fail "files not owned by root"
awk '{ want = $1 ~ /^d/ ? "drwxr-xr-x" : ($6 ~ /^\.\/usr\/bin\// ? "-rwxr-xr-x" : "-rw-r--r--") } $1 != want {print $1, $6}' \
  "$work/contents" | grep . >&2 && fail "wrong modes"

root=$work/root
dpkg-deb -x "$deb" "$root"
for exe in quovix quovix-admin; do
  file -b "$root/usr/bin/$exe" | grep -q 'ELF.*, stripped' || fail "$exe is not a stripped program: $(file -b "$root/usr/bin/$exe")"
done
for size in 16 32 48 64 128 256; do
  file -b "$root/usr/share/icons/hicolor/${size}x${size}/apps/quovix.png" | grep -q "PNG image data, $size x $size," \
    || fail "icon of ${size}x${size} has another size"
done

# --- menu entry and manual page
desktop=$root/usr/share/applications/quovix.desktop
out=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$out" ] || fail "desktop-file-validate: $out"
for line in 'Name=Quovix 报价管理' 'Exec=quovix' 'Icon=quovix' 'Type=Application'; do
  grep -qxF "$line" "$desktop" || fail "menu entry lacks $line"
done
man=$(zcat "$root/usr/share/man/man1/quovix-admin.1.gz")
help=$("$root/usr/bin/quovix-admin" --help)
for cmd in $(sed -n 's/^  \([a-z]\+\) .*/\1/p' <<<"$help" | sort -u); do
  grep -q "^\\\\fB$cmd\\\\fR" <<<"$man" || fail "manual page lacks the command $cmd"
done
for opt in $(grep -o -- '--[a-z-]\+' <<<"$help" | sort -u); do
  grep -qF -- "${opt//-/\\-}" <<<"$man" || fail "manual page lacks the option $opt"
done

# --- the unpacked programs: account set made and checked, login window up,
# delivered files found beside the program, the user's data folder at home
home=$work/home
mkdir -p "$home"
admin() { env -u XDG_DATA_HOME HOME="$home" "$root/usr/bin/quovix-admin" "$@" 2>&1; }
out=$(admin init 001 测试) || fail "quovix-admin init: $out"
out=$(admin check 001) && [ "$(tail -1 <<<"$out")" = ok ] || fail "quovix-admin check: $out"
[ -f "$home/.local/share/Quovix/Links.db" ] || fail "the data folder is not ~/.local/share/Quovix"

# program, home, --data-dir (- for none), where its data folder and its
# delivered files must be
while read -r exe home data folder share; do
  mkdir -p "$home"
  args=(--check-start --no-splash)
  [ "$data" = - ] || args+=(--data-dir "$data")
  out=$(env -u XDG_DATA_HOME HOME="$home" QT_QPA_PLATFORM=offscreen timeout 120 "$exe" "${args[@]}" 2>&1)
  [ $? -eq 0 ] || fail "$exe --check-start: $out"
  grep -qxF 'login: 系统登录' <<<"$out" || fail "$exe did not show the login window: $out"
  grep -qxF "delivered: $share" <<<"$out" || fail "$exe found its delivered files elsewhere than $share: $out"
  [ -f "$folder/Links.db" ] || fail "$exe did not make its data folder $folder"
done <<EOT
$root/usr/bin/quovix $work/home2 - $work/home2/.local/share/Quovix $root/usr/share/quovix
$build/src/app/quovix $work/home3 $work/data $work/data $build/share/quovix
EOT

exit $failed

#!/usr/bin/env bash
# Builds the Debian package from the build tree, unpacks it into a temporary root and checks it there:
# its name and dependencies, the installed layout, the desktop files, and that both programs run from it.
# Arguments: cpack, build folder, source folder, version, the build tree's corvane-convert.
set -euo pipefail
cpack=$1 build=$2 source=$3 version=$4 built_convert=$5

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
deb="$work/out/corvane_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $(basename "$deb") among: $(ls "$work/out")"

depends=$(dpkg-deb -f "$deb" Depends)
for package in fonts-liberation2 libc6 libqt6widgets6 libstdc++6 libuchardet0 qt6-qpa-plugins; do
  [[ ", $depends," == *", $package"[\ ,]* ]] || fail "Depends lacks $package: $depends"
done

root="$work/root"
dpkg-deb -x "$deb" "$root"
usr="$root/usr"
[ "$(ls "$usr/bin" | tr '\n' ' ')" = "corvane corvane-convert " ] || fail "bin holds: $(ls "$usr/bin")"
diff -r "$source/samples/Samples" "$usr/share/corvane/Samples" || fail "the samples differ"
cmp "$source/resources/HAND-M.CUR" "$usr/share/corvane/HAND-M.CUR"
cmp "$source/resources/drag.ico" "$usr/share/corvane/drag.ico"

# A PNG's width and height are the big-endian words at bytes 16 and 20.
for size in 16 22 24 32 48 64 128 256; do
  png="$usr/share/icons/hicolor/${size}x${size}/apps/corvane.png"
  [ -f "$png" ] || fail "no $size pixel icon"
  [ "$(od -An -tx1 -j16 -N8 "$png" | tr -d ' \n')" = "$(printf '%08x%08x' "$size" "$size")" ] ||
    fail "the $size pixel icon has another size"
done
grep -q '<svg' "$usr/share/icons/hicolor/scalable/apps/corvane.svg" || fail "no scalable icon"

desktop-file-validate "$usr/share/applications/corvane.desktop"
# "Open with Corvane": the entry takes .dbf files, and passes them on.
grep -qx 'MimeType=application/x-dbf;' "$usr/share/applications/corvane.desktop" || fail "desktop entry MimeType"
grep -qx 'Exec=corvane %F' "$usr/share/applications/corvane.desktop" || fail "desktop entry Exec"
metainfo="$usr/share/metainfo/com.halvorsk.corvane.metainfo.xml"
[ "$(ls "$usr/share/metainfo")" = "$(basename "$metainfo")" ] || fail "metainfo holds: $(ls "$usr/share/metainfo")"
appstreamcli validate-tree --no-net --pedantic "$root" >"$work/appstream.log" 2>&1 ||
  { cat "$work/appstream.log"; fail "metainfo"; }
grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo release"

[ "$("$usr/bin/corvane-convert" --version)" = "corvane-convert $version" ] || fail "corvane-convert --version"
[ "$("$usr/bin/corvane" --version)" = "Corvane $version" ] || fail "corvane --version"
"$usr/bin/corvane" --help | grep -q "^Usage: corvane \\[FILE or FOLDER\\]\.\.\.$" || fail "corvane --help"
for page in corvane corvane-convert; do
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null |
    grep . && fail "the manual page of $page has faults"
  zcat "$usr/share/man/man1/$page.1.gz" | grep -q "^$page \\\\- " || fail "the manual page of $page has no name line"
done

# The installed program converts an installed sample (a table with its memo file) exactly as the build does.
"$usr/bin/corvane-convert" --locale C --out "$work" "$usr/share/corvane/Samples/orders.dbf"
mkdir "$work/built"
"$built_convert" --locale C --out "$work/built" "$source/samples/Samples/orders.dbf"
cmp "$work/orders.csv" "$work/built/orders.csv" || fail "the installed conversion differs"

lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log"; fail "lintian"; }
cat "$work/lintian.log"
# Built with the hardening flags: fortified functions, bind-now and the rest.
! grep -q "hardening-" "$work/lintian.log" || fail "lintian finds the programs not hardened"
echo "package $(basename "$deb") checked"

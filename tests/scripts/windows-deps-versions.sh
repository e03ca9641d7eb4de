#!/usr/bin/env bash
# scripts/build/windows-deps.sh against a fake apt: which Debian versions it takes, what it
# records, when it rebuilds its cache, and how it stops when the archive lacks a package.
# The fake apt answers from files in the test's folder; the source trees it "downloads" are
# tiny CMake projects that install the files the script edits, so the script's own steps run.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fake="$work/fake"
deps="$work/deps"
stamp="$deps/prefix/.debian-sources"
mkdir -p "$fake/bin" "$fake/archive" "$fake/etc/sources.list.d"
printf 'deb http://deb.debian.org/debian bookworm main\ndeb http://deb.debian.org/debian-security bookworm-security main\n' \
    > "$fake/etc/sources.list"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# apt-config: apt's settings pointing into the test's folder.
cat > "$fake/bin/apt-config" << EOF
#!/bin/sh
echo "source_list='$fake/etc/sources.list'"
echo "source_parts='$fake/etc/sources.list.d/'"
EOF
# apt-cache showsrc --only-source SOURCE: the records in archive/SOURCE, as apt prints them.
cat > "$fake/bin/apt-cache" << EOF
#!/bin/sh
[ "\$1 \$2" = "showsrc --only-source" ] || { echo "fake apt-cache: unexpected \$*" >&2; exit 2; }
[ -f "$fake/archive/\$3" ] && cat "$fake/archive/\$3"
exit 0
EOF
# apt-get update: the archive becomes archive.next when that exists.
# apt-get source -qq --only-source SOURCE=VERSION...: unpacks a tree of our own for each pin that
# the archive (not the indices) still holds, as Debian drops superseded versions.
cat > "$fake/bin/apt-get" << EOF
#!/bin/bash
echo "apt-get \$*" >> "$fake/calls"
if [[ "\$1" == update ]]; then
    if [[ -d "$fake/archive.next" ]]; then rm -rf "$fake/archive"; mv "$fake/archive.next" "$fake/archive"; fi
    exit 0
fi
[[ "\$1 \$2 \$3" == "source -qq --only-source" ]] || { echo "fake apt-get: unexpected \$*" >&2; exit 2; }
for pin in "\${@:4}"; do
    source="\${pin%%=*}" version="\${pin#*=}"
    grep -qx "Version: \$version" "$fake/archive/\$source" 2> /dev/null \\
        && ! grep -qx "Gone: \$version" "$fake/archive/\$source" \\
        || { echo "E: Can not find version '\$version' of package '\$source'" >&2; exit 100; }
    upstream="\${version#*:}"
    cp -R "$fake/trees/\$source" "\$source-\${upstream%-*}"
done
EOF
chmod +x "$fake/bin"/*

# The parts of the real trees the script relies on: jconfig.h's typedef it mends, jpegint.h it copies.
mkdir -p "$fake/trees/libjpeg-turbo" "$fake/trees/libpng1.6"
printf 'cmake_minimum_required (VERSION 3.22)\nproject (fake NONE)\ninstall (FILES jconfig.h DESTINATION include)\n' \
    > "$fake/trees/libjpeg-turbo/CMakeLists.txt"
printf '#ifndef __RPCNDR_H__            /* do not conflict if rpcndr.h already read */\ntypedef unsigned char boolean;\n#endif\n' \
    > "$fake/trees/libjpeg-turbo/jconfig.h"
echo '/* private */' > "$fake/trees/libjpeg-turbo/jpegint.h"
printf 'cmake_minimum_required (VERSION 3.22)\nproject (fake NONE)\ninstall (FILES png.h DESTINATION include)\n' \
    > "$fake/trees/libpng1.6/CMakeLists.txt"
echo '/* png */' > "$fake/trees/libpng1.6/png.h"

# archive SOURCE VERSION...: what the indices list for SOURCE, one record per version.
archive() {
    local source="$1" version
    shift
    for version in "$@"; do
        printf 'Package: %s\nBinary: %s-dev\nVersion: %s\nFormat: 3.0 (quilt)\n\n' "$source" "$source" "$version"
    done > "$fake/archive/$source"
}

# run: the script with the fake apt first in PATH; its output in $out, its status in $status.
run() {
    status=0
    out="$(PATH="$fake/bin:$PATH" "$root/scripts/build/windows-deps.sh" "$deps" 2>&1)" || status=$?
    touch "$fake/calls"
}
expect_built() { # PINS: the stamp, the log line and the one download all name exactly these
    [[ $status -eq 0 ]] || fail "exit $status: $out"
    [[ "$(cat "$stamp")" == "$1" ]] || fail "stamp says '$(cat "$stamp")', expected '$1'"
    grep -qxF "Windows image libraries: built $1 (Debian source packages) into $deps/prefix" <<< "$out" \
        || fail "the log does not name $1: $out"
    local pin
    [[ "$(grep '^apt-get source' "$fake/calls" | sort)" == "$(for pin in $1; do echo "apt-get source -qq --only-source $pin"; done | sort)" ]] \
        || fail "not each pin downloaded once: $(cat "$fake/calls")"
    [[ -f "$deps/prefix/include/png.h" && -f "$deps/prefix/include/jpegint.h" ]] || fail "headers not installed"
    grep -qx 'typedef unsigned char boolean;' "$deps/prefix/include/jconfig.h" || fail "jconfig.h not mended"
    ! grep -q __RPCNDR_H__ "$deps/prefix/include/jconfig.h" || fail "jconfig.h not mended"
    rm -f "$fake/calls"
}

echo "=== Newest version of the release's suites, compared as Debian versions (u10 after u9) ==="
archive libpng1.6 1.6.39-2+deb12u9 1.6.39-2+deb12u10
archive libjpeg-turbo 1:2.1.5-2
run
expect_built "libpng1.6=1.6.39-2+deb12u10 libjpeg-turbo=1:2.1.5-2"
echo "  built: $(cat "$stamp")"

echo "=== Same versions offered: the cache stays ==="
touch "$deps/prefix/kept"
run
[[ $status -eq 0 ]] || fail "exit $status: $out"
grep -qF "libpng1.6=1.6.39-2+deb12u10 libjpeg-turbo=1:2.1.5-2 (Debian source packages), up to date" <<< "$out" || fail "$out"
[[ -f "$deps/prefix/kept" ]] || fail "the cache was rebuilt"
! grep -q '^apt-get' "$fake/calls" || fail "apt-get called: $(cat "$fake/calls")"
echo "  $out"

echo "=== A security update: the newer version is taken and the cache rebuilt ==="
archive libpng1.6 1.6.39-2+deb12u11 1.6.39-2+deb12u9
run
expect_built "libpng1.6=1.6.39-2+deb12u11 libjpeg-turbo=1:2.1.5-2"
grep -qF "apt offers libpng1.6=1.6.39-2+deb12u11 libjpeg-turbo=1:2.1.5-2, $deps/prefix holds libpng1.6=1.6.39-2+deb12u10" <<< "$out" \
    || fail "the log does not say what changed: $out"
[[ ! -e "$deps/prefix/kept" ]] || fail "the old cache is still there"
echo "  built: $(cat "$stamp")"

if [[ $EUID -eq 0 ]]; then
    echo "=== Indices older than the archive: fetched again, then the version they name now ==="
    # apt-get update brings indices naming u13; until then they name u12, which the archive dropped.
    mkdir -p "$fake/archive.next"
    archive libpng1.6 1.6.39-2+deb12u13 1.6.39-2+deb12u9
    mv "$fake/archive/libpng1.6" "$fake/archive.next/"
    cp "$fake/archive/libjpeg-turbo" "$fake/archive.next/"
    archive libpng1.6 1.6.39-2+deb12u12 1.6.39-2+deb12u9
    echo "Gone: 1.6.39-2+deb12u12" >> "$fake/archive/libpng1.6"
    run
    grep -qx 'apt-get update -qq' "$fake/calls" || fail "the indices were not fetched again: $(cat "$fake/calls")"
    sed -i '/^apt-get source .*deb12u12/d' "$fake/calls"
    expect_built "libpng1.6=1.6.39-2+deb12u13 libjpeg-turbo=1:2.1.5-2"
    echo "  built: $(cat "$stamp")"
else
    echo "=== SKIPPED the indices fetched again: needs root ==="
fi

echo "=== A version the indices list but the archive does not deliver: the newest it does, with a warning ==="
archive libpng1.6 1.6.39-2+deb12u9 1.6.39-2+deb12u14
echo "Gone: 1.6.39-2+deb12u14" >> "$fake/archive/libpng1.6"
run
grep -qF "WARNING: apt's indices list libpng1.6 1.6.39-2+deb12u14 but the archive does not deliver it" <<< "$out" \
    || fail "no warning: $out"
sed -i '/^apt-get source .*deb12u14/d; /^apt-get update/d' "$fake/calls"
expect_built "libpng1.6=1.6.39-2+deb12u9 libjpeg-turbo=1:2.1.5-2"
echo "  built: $(cat "$stamp")"
touch "$deps/prefix/kept"
run
[[ $status -eq 0 && -f "$deps/prefix/kept" ]] || fail "the cache was not kept: $out"
grep -qF "libpng1.6=1.6.39-2+deb12u9 libjpeg-turbo=1:2.1.5-2 (Debian source packages), up to date" <<< "$out" || fail "$out"
! grep -q '^apt-get source .*deb12u9' "$fake/calls" || fail "downloaded the cached version: $(cat "$fake/calls")"
rm -f "$fake/calls"
echo "  run again: up to date, u14 tried again first"

echo "=== A package the archive lacks: a clear error, the cache kept ==="
touch "$deps/prefix/kept"
before="$(cat "$stamp")"
archive libpng1.6 1.6.39-2+deb12u9
rm "$fake/archive/libjpeg-turbo"
run
[[ $status -ne 0 ]] || fail "succeeded without libjpeg-turbo: $out"
grep -q "no source package libjpeg-turbo" <<< "$out" || fail "unclear message: $out"
[[ -f "$deps/prefix/kept" && "$(cat "$stamp")" == "$before" ]] || fail "the cache was touched"
! grep -q '^apt-get source' "$fake/calls" || fail "downloaded: $(cat "$fake/calls")"
if [[ $EUID -eq 0 ]]; then
    # It wrote the deb-src twins of the configured entries and fetched the indices before giving up.
    grep -qx 'deb-src http://deb.debian.org/debian-security bookworm-security main' "$fake/etc/sources.list.d/marlune-deb-src.list" \
        || fail "no deb-src entries written"
    grep -qx 'apt-get update -qq' "$fake/calls" || fail "the indices were not fetched again"
fi
echo "  $(tail -n 1 <<< "$out")"
echo "=== All version checks passed ==="

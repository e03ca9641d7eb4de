#!/usr/bin/env bash
# Windows (mingw-w64) builds of libpng and libjpeg-turbo for the Windows plug-in.
# Debian's JUCE uses the system's image libraries instead of bundling its own, so the
# Windows build needs Windows builds of them: made here from Debian's own source
# packages at the versions pinned below, installed into DEPS/prefix and kept there.
# Usage: build-windows-deps.sh DEPS  (root is needed once, to add the deb-src entry)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
deps="${1:?usage: build-windows-deps.sh DEPS}"
mkdir -p "$deps"
deps="$(cd "$deps" && pwd)"
prefix="$deps/prefix"
toolchain="$root/cmake/MinGW-w64.cmake"

# Debian source package and version, as in the current bookworm point release.
libpng_source=libpng1.6
libpng_version=1.6.39-2+deb12u5
libjpeg_source=libjpeg-turbo
libjpeg_version=1:2.1.5-2

stamp="$prefix/.debian-sources"
wanted="$libpng_source=$libpng_version $libjpeg_source=$libjpeg_version"
if [[ -f "$stamp" && "$(cat "$stamp")" == "$wanted" ]]; then
    echo "Windows image libraries: up to date in $prefix"
    exit 0
fi

source_available() {
    apt-cache showsrc "$1" 2>/dev/null | grep -Fx "Version: $2" > /dev/null
}

# A deb-src twin of every Debian entry the machine's apt is configured with, in a file
# of its own, so that `apt-get source` fetches from the same mirror and suites.
add_deb_src_entries() {
    local list=/etc/apt/sources.list.d/marlune-deb-src.list
    if [[ $EUID -ne 0 ]]; then
        echo "build-windows-deps.sh: Debian source packages are not available to apt;" \
            "run once as root to add $list" >&2
        exit 1
    fi
    {
        echo "# Source packages for the Windows build of Qyx Marlune (scripts/build-windows-deps.sh)."
        if [[ -f /etc/apt/sources.list ]]; then
            sed -n -E 's/^[[:space:]]*deb[[:space:]]+(.*\/debian(-security)?\/?[[:space:]].*)$/deb-src \1/p' /etc/apt/sources.list
        fi
        # deb822 stanzas: Types, URIs, Suites, Components, Signed-By.
        for file in /etc/apt/sources.list.d/*.sources; do
            [[ -f "$file" && "$file" != */marlune-* ]] || continue
            awk '
                function flush() {
                    if (types ~ /(^| )deb( |$)/ && enabled != "no") {
                        n = split(uris, u, " "); m = split(suites, s, " ")
                        for (i = 1; i <= n; ++i) {
                            if (u[i] !~ /\/debian(-security)?\/?$/) continue
                            for (j = 1; j <= m; ++j)
                                printf "deb-src %s%s %s %s\n", (signed != "" ? "[signed-by=" signed "] " : ""), u[i], s[j], components
                        }
                    }
                    types = uris = suites = components = signed = enabled = ""
                }
                /^[[:space:]]*$/ { flush(); next }
                /^#/ { next }
                { key = $1; sub(/:$/, "", key); $1 = ""; sub(/^ +/, "") }
                key == "Types" { types = $0 } key == "URIs" { uris = $0 } key == "Suites" { suites = $0 }
                key == "Components" { components = $0 } key == "Signed-By" { signed = $0 } key == "Enabled" { enabled = $0 }
                END { flush() }' "$file"
        done
    } > "$list"
    if ! grep -q '^deb-src' "$list"; then
        rm -f "$list"
        echo "build-windows-deps.sh: no Debian mirror found in apt's configuration" >&2
        exit 1
    fi
    echo "Added $list:"
    grep '^deb-src' "$list"
    apt-get update -qq
}

if ! source_available "$libpng_source" "$libpng_version" || ! source_available "$libjpeg_source" "$libjpeg_version"; then
    add_deb_src_entries
fi
for pin in "$libpng_source=$libpng_version" "$libjpeg_source=$libjpeg_version"; do
    if ! source_available "${pin%%=*}" "${pin#*=}"; then
        echo "build-windows-deps.sh: Debian's archive no longer offers $pin; update the pin in $0" >&2
        exit 1
    fi
done

rm -rf "$deps/src" "$deps/build" "$prefix"
mkdir -p "$deps/src" "$prefix"
# apt checks the files against the archive's signed indices, then unpacks them with Debian's patches.
(cd "$deps/src" && apt-get source -qq --only-source "$libpng_source=$libpng_version" "$libjpeg_source=$libjpeg_version")

upstream() { local v="${1#*:}"; echo "${v%-*}"; }
png_src="$deps/src/$libpng_source-$(upstream "$libpng_version")"
jpeg_src="$deps/src/$libjpeg_source-$(upstream "$libjpeg_version")"

cross=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
       -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_POLICY_DEFAULT_CMP0074=NEW)

cmake -S "$jpeg_src" -B "$deps/build/libjpeg-turbo" "${cross[@]}" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF > /dev/null
cmake --build "$deps/build/libjpeg-turbo" --target install > /dev/null
# JUCE includes jpeglib.h with JPEG_INTERNALS, which needs the private header; Debian's
# libjpeg-dev installs it too.
cp "$jpeg_src/jpegint.h" "$prefix/include/"
# JUCE includes jpeglib.h inside a namespace of its own after windows.h and, built with
# GCC, expects `boolean` in that namespace; jconfig.h skips the typedef once windows.h
# has declared it globally. The same typedef repeated is valid C++, so keep it always.
perl -0pi -e 's/#ifndef __RPCNDR_H__[^\n]*\n(typedef unsigned char boolean;)\n#endif/$1/' "$prefix/include/jconfig.h"
grep -qx 'typedef unsigned char boolean;' "$prefix/include/jconfig.h"

cmake -S "$png_src" -B "$deps/build/libpng" "${cross[@]}" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DZLIB_USE_STATIC_LIBS=ON > /dev/null
cmake --build "$deps/build/libpng" --target install > /dev/null

echo "$wanted" > "$stamp"
echo "Windows image libraries: $wanted in $prefix"

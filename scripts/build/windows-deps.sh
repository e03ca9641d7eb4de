#!/usr/bin/env bash
# Windows (mingw-w64) builds of libpng and libjpeg-turbo for the Windows plug-in.
# Debian's JUCE uses the system's image libraries instead of bundling its own, so the
# Windows build needs Windows builds of them: made here from Debian's own source packages,
# at the newest version apt offers for the machine's release (security updates included),
# installed into DEPS/prefix and kept there until apt offers another version.
# Usage: windows-deps.sh DEPS  (root is needed once, to add the deb-src entry)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
deps="${1:?usage: windows-deps.sh DEPS}"
mkdir -p "$deps"
deps="$(cd "$deps" && pwd)"
prefix="$deps/prefix"
toolchain="$root/cmake/MinGW-w64.cmake"

# Debian source packages.
libpng_source=libpng1.6
libjpeg_source=libjpeg-turbo

# apt's own settings say where its source lists are.
source_list=/etc/apt/sources.list
source_parts=/etc/apt/sources.list.d/
eval "$(apt-config shell source_list Dir::Etc::sourcelist/f source_parts Dir::Etc::sourceparts/d)"
deb_src_list="${source_parts%/}/marlune-deb-src.list"

# Every version of a source package in apt's indices, newest first. Debian keeps one version per
# suite: the release's point-release version and, when there is one, its security update.
source_versions() {
    local sorted=() version i
    while read -r version; do
        for ((i = 0; i < ${#sorted[@]}; ++i)); do
            dpkg --compare-versions "$version" ge "${sorted[i]}" && break
        done
        [[ $i -lt ${#sorted[@]} && "${sorted[i]}" == "$version" ]] && continue
        sorted=("${sorted[@]:0:i}" "$version" "${sorted[@]:i}")
    done < <(apt-cache showsrc --only-source "$1" 2> /dev/null | sed -n 's/^Version: //p')
    [[ ${#sorted[@]} -eq 0 ]] || printf '%s\n' "${sorted[@]}"
}

# A deb-src twin of every Debian entry the machine's apt is configured with (backports aside:
# they are not the release), in a file of its own, so that `apt-get source` fetches from the
# same mirror and suites.
write_deb_src_entries() {
    {
        echo "# Source packages for the Windows build of Qyx Marlune (scripts/build/windows-deps.sh)."
        if [[ -f "$source_list" ]]; then
            sed -n -E '/[[:space:]][^[:space:]]+-backports[[:space:]]/!s/^[[:space:]]*deb[[:space:]]+(.*\/debian(-security)?\/?[[:space:]].*)$/deb-src \1/p' "$source_list"
        fi
        # deb822 stanzas: Types, URIs, Suites, Components, Signed-By.
        for file in "${source_parts%/}"/*.sources; do
            [[ -f "$file" && "$file" != */marlune-* ]] || continue
            awk '
                function flush() {
                    if (types ~ /(^| )deb( |$)/ && enabled != "no") {
                        n = split(uris, u, " "); m = split(suites, s, " ")
                        for (i = 1; i <= n; ++i) {
                            if (u[i] !~ /\/debian(-security)?\/?$/) continue
                            for (j = 1; j <= m; ++j)
                                if (s[j] !~ /-backports$/)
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
    } > "$deb_src_list"
    if ! grep -q '^deb-src' "$deb_src_list"; then
        rm -f "$deb_src_list"
        echo "windows-deps.sh: no Debian mirror found in apt's configuration" >&2
        exit 1
    fi
    echo "Source entries in $deb_src_list:"
    grep '^deb-src' "$deb_src_list"
}

# apt checks the files against the archive's signed indices, then unpacks them with Debian's patches.
fetch() { (cd "$deps/src" && apt-get source -qq --only-source "$1" < /dev/null); }

# Each library's version: the newest the indices list that the cache holds or apt can fetch.
# Sets pins (SOURCE=VERSION), fetched (pins downloaded), skipped (listed, not fetchable) and
# missing (sources the indices lack). Returns 1 when fetching the indices again may help first.
pick_versions() {
    pins=() fetched=() skipped=() missing=()
    rm -rf "$deps/src"
    mkdir -p "$deps/src"
    local source version chosen listed
    for source in "$libpng_source" "$libjpeg_source"; do
        chosen=""
        listed=0
        while read -r version; do
            listed=$((listed + 1))
            if [[ " $cached " == *" $source=$version "* ]]; then
                chosen="$source=$version"
            elif fetch "$source=$version"; then
                chosen="$source=$version"
                fetched+=("$chosen")
            elif [[ $can_refresh == true ]]; then
                return 1 # Indices older than the archive name versions it no longer keeps.
            else
                skipped+=("$source=$version")
                continue
            fi
            break
        done < <(source_versions "$source")
        if [[ $listed -eq 0 ]]; then
            missing+=("$source")
            [[ $can_refresh == false ]] || return 1
            continue
        elif [[ -z "$chosen" ]]; then
            echo "windows-deps.sh: apt cannot fetch any version of $source its indices list (${skipped[*]})" >&2
            exit 1
        fi
        pins+=("$chosen")
    done
}

stamp="$prefix/.debian-sources"
cached="$(cat "$stamp" 2> /dev/null || true)"
# Once per run, as root: Debian's source entries written afresh and apt's indices fetched again.
can_refresh=false
[[ $EUID -ne 0 ]] || can_refresh=true
until pick_versions; do
    write_deb_src_entries
    apt-get update -qq
    can_refresh=false
done

if [[ ${#missing[@]} -gt 0 && $EUID -ne 0 ]]; then
    echo "windows-deps.sh: apt knows no source package ${missing[*]}; run once as root to add" \
        "Debian's source entries ($deb_src_list) and update apt's indices" >&2
    exit 1
elif [[ ${#missing[@]} -gt 0 ]]; then
    echo "windows-deps.sh: Debian's archive offers no source package ${missing[*]} for this" \
        "machine's release (source entries in $deb_src_list); the Windows image libraries cannot be built" >&2
    exit 1
fi
for pin in "${skipped[@]}"; do
    echo "windows-deps.sh: WARNING: apt's indices list ${pin/=/ } but the archive does not deliver it;" \
        "taking the newest version it does" >&2
done

if [[ "$cached" == "${pins[*]}" ]]; then
    echo "Windows image libraries: ${pins[*]} (Debian source packages), up to date in $prefix"
    rm -rf "$deps/src"
    exit 0
fi
if [[ -n "$cached" ]]; then
    echo "Windows image libraries: apt offers ${pins[*]}, $prefix holds $cached: rebuilding"
fi
# The cache stays as it is until every source is here.
for pin in "${pins[@]}"; do
    [[ " ${fetched[*]} " == *" $pin "* ]] || fetch "$pin"
done
rm -rf "$deps/build" "$prefix"
mkdir -p "$prefix"

# SOURCE=[EPOCH:]UPSTREAM-REVISION unpacks into SOURCE-UPSTREAM.
source_dir() { local v="${1#*=}"; v="${v#*:}"; echo "$deps/src/${1%%=*}-${v%-*}"; }
png_src="$(source_dir "${pins[0]}")"
jpeg_src="$(source_dir "${pins[1]}")"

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

echo "${pins[*]}" > "$stamp"
echo "Windows image libraries: built ${pins[*]} (Debian source packages) into $prefix"

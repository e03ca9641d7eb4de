#!/usr/bin/env bash
# shellcheck disable=SC2034,SC2154 # fact() sets the values by name; the text takes them by name
# Builds the user manual from docs/manual/ into one HTML page (pictures and fonts inside it) and
# an A4 PDF, set in Source Sans 3. The pictures are drawn now by the release build's own tools,
# so they show the product as it is built; the update check's facts are read from its source.
#   manual.sh [--build DIR] [OUTDIR]   (default build/manual; writes qyx-marlune-manual.html and .pdf)
# With --build, the tools of that release build, built already; else the release flavour's,
# built first.
set -euo pipefail

# shellcheck source=scripts/lib/facts.sh
source "$(dirname "${BASH_SOURCE[0]}")/../lib/facts.sh"
root="$marlune_root"
build=""
if [[ "${1:-}" == --build ]]; then
    build="$(realpath "${2:?manual.sh: --build needs a build folder}")"
    shift 2
fi
out="$(realpath -m "${1:-$root/build/manual}")"
work="$out/work"
start=$SECONDS

for tool in pandoc weasyprint; do
    command -v "$tool" > /dev/null || { echo "manual.sh: $tool is missing (run scripts/setup.sh)" >&2; exit 1; }
done

if [[ -z "$build" ]]; then
    "$root/scripts/build/native.sh" release marlune-snapshot marlune-gallery marlune-signal-path marlune-render QyxMarlune_VST3 > /dev/null
    build=release
fi
load_facts "$build"
require_built VST3
tools="$MARLUNE_TOOLS_DIR"
bundle="$MARLUNE_VST3"

rm -rf "$work"
mkdir -p "$work/pictures" "$work/fonts"

# --- Pictures --------------------------------------------------------------------------------
# On a virtual display of their own: without one the framework opens display :0, whatever
# happens to be there.
xvfb-run -a -s "-screen 0 1024x768x24" bash -euo pipefail -c '
    "$1/marlune-snapshot" "$2/snapshots"
    "$1/marlune-gallery" "$2/gallery"
    "$1/marlune-render" --demo "$2/demo" --plugin "$3"
    "$1/marlune-signal-path" "$2/pictures/signal-path.png"' draw "$tools" "$work" "$bundle" > /dev/null
cp "$work/snapshots/editor-front-labelled.png" "$work/pictures/front-labelled.png"
for view in rear rear-update front-update stereo-warning; do
    cp "$work/snapshots/editor-$view-1320x660.png" "$work/pictures/$view.png"
done
for colour in dark red orange yellow yellow-green green; do
    cp "$work/gallery/lamp-$colour.png" "$work/pictures/lamp-$colour.png"
done
cp "$work/demo/demo-picture.png" "$work/pictures/widening.png"

# --- Facts read from the sources ---------------------------------------------------------------
# Each must be found as written; when the code changes shape, the manual's text needs a look.
fact() { # NAME VALUE FILE
    [[ -n "$2" ]] || { echo "manual.sh: cannot find the $1 in $3; check the manual's text against it" >&2; exit 1; }
    printf -v "$1" '%s' "$2"
}
checker_h="$root/source/update/CalvenroVersionChecker.h"
checker="$root/source/update/CalvenroVersionChecker.cpp"
editor="$root/source/editor/MarluneAudioProcessorEditor.cpp"

VERSION="$MARLUNE_VERSION"
fact server "$(sed -n 's/.*defaultEndpointBase = "\([^"]*\)".*/\1/p' "$checker_h")" "$checker_h"
fact path "$(sed -n 's/.*getChildURL ("\([^"]*\)").*/\1/p' "$checker")" "$checker"
fact parameters "$(grep -o 'withParameter ("[a-z_]*", [a-zA-Z]*)' "$checker" | sed 's/withParameter ("\([a-z_]*\)", \([a-zA-Z]*\))/\1=\2/' | tr '\n' ' ')" "$checker"
fact PRODUCT_CODE "$(sed -n 's/.*productCode { "\([^"]*\)" }.*/\1/p' "$editor")" "$editor"
fact CACHE_HOURS "$(sed -n 's/.*cacheLifetimeMs = \([0-9]*\) \* 60 \* 60 \* 1000;.*/\1/p' "$checker")" "$checker"
fact TIMEOUT_SECONDS "$(sed -n 's/.*connectionTimeoutMs = \([0-9]*\)000;.*/\1/p' "$checker")" "$checker"
fact MAX_ANSWER_KIB "$(sed -n 's/.*maxAnswerBytes = \([0-9]*\) \* 1024;.*/\1/p' "$checker_h")" "$checker_h"
fact suffix "$(sed -n 's/.*getChildFile ("Calvenro").getChildFile (productName + "\([^"]*\)").*/\1/p' "$checker")" "$checker"
fact CACHE_KEYS "$(grep -o 'cache->setProperty ("[a-z_]*"' "$checker" | sed 's/.*("\(.*\)"/\1/' | paste -sd, - | sed 's/,/, /g')" "$checker"
CACHE_FILE="$PRODUCT_CODE$suffix"

# The request's parameters, in the order the code adds them, with the values they carry.
query=""
for parameter in $parameters; do
    case "${parameter#*=}" in
        productName) value="$PRODUCT_CODE" ;;
        currentVersion) value="$VERSION" ;;
        *) echo "manual.sh: the update request carries '${parameter#*=}', which the manual does not describe" >&2; exit 1 ;;
    esac
    query+="${query:+&}${parameter%%=*}=$value"
done
UPDATE_URL="$server/$path?$query"

# The version history, newest first, from the Debian changelog every package carries.
VERSION_HISTORY="$(
    while IFS= read -r line; do
        if [[ "$line" =~ ^qyx-marlune\ \(([^\)]*)\) ]]; then
            version="${BASH_REMATCH[1]}"
            items=""
        elif [[ "$line" =~ ^\ \ \*\ (.*) ]]; then
            items+=$'\n'"- ${BASH_REMATCH[1]}"
        elif [[ "$line" =~ ^\ \ \ \ (.*) ]]; then
            items+=" ${BASH_REMATCH[1]}"
        elif [[ "$line" =~ ^\ --\ .*\ \ (.*)$ ]]; then
            printf '## %s, %s\n%s\n\n' "$version" "$(LC_ALL=C date -u -d "${BASH_REMATCH[1]}" '+%-d %B %Y')" "$items"
        fi
    done < "$root/scripts/package/changelog"
)"
fact VERSION_HISTORY "$VERSION_HISTORY" scripts/package/changelog

# --- Text --------------------------------------------------------------------------------------
markdown="$work/manual.md"
for chapter in "$root"/docs/manual/[0-9][0-9]-*.md; do
    cat "$chapter"
    echo
done > "$markdown"
for name in VERSION PRODUCT_CODE CACHE_HOURS TIMEOUT_SECONDS MAX_ANSWER_KIB CACHE_FILE CACHE_KEYS UPDATE_URL VERSION_HISTORY; do
    # shellcheck disable=SC2097,SC2098 # the loop's name picks the value; perl gets both
    value="${!name}" name="$name" perl -0pi -e 's/\@$ENV{name}\@/$ENV{value}/g' "$markdown"
done
if left="$(grep -o '@[A-Z_]*@' "$markdown" | sort -u | tr '\n' ' ')" && [[ -n "$left" ]]; then
    echo "manual.sh: no value for $left" >&2
    exit 1
fi

cp "$root/docs/manual/manual.css" "$work/"
cp "$root"/deps/fonts/SourceSans3-{Regular,SemiBold,Bold}.ttf "$work/fonts/"

# One HTML page for the PDF, with its pictures beside it, and one with everything inside it.
pandoc_args=(--from markdown --to html5 --standalone --toc --toc-depth 2 --css manual.css
             --metadata pagetitle="Qyx Marlune $VERSION user manual")
(cd "$work" && pandoc "${pandoc_args[@]}" --output manual.html manual.md)
(cd "$work" && pandoc "${pandoc_args[@]}" --self-contained --output "$out/qyx-marlune-manual.html" manual.md 2> pandoc.log) \
    || { cat "$work/pandoc.log" >&2; exit 1; }
weasyprint --quiet "$work/manual.html" "$out/qyx-marlune-manual.pdf"

echo "Manual built in $((SECONDS - start)) s: $out/qyx-marlune-manual.html ($(du -k "$out/qyx-marlune-manual.html" | cut -f1) KB)," \
     "$out/qyx-marlune-manual.pdf ($(du -k "$out/qyx-marlune-manual.pdf" | cut -f1) KB)"

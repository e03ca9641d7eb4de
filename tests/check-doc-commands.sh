#!/usr/bin/env bash
# Every script, file or built binary named in a fenced shell block of the README or of docs/
# must exist, so a newcomer's copy-paste does not meet "No such file".
# Usage: check-doc-commands.sh SOURCE_DIR BUILD_DIR
# Paths under build/<flavour>/ are looked up in BUILD_DIR, which builds every program.
set -euo pipefail

root="$1"
build="$2"
missing=0
checked=0

while IFS=: read -r file line text; do
    for word in $text; do
        word="${word%%[;|)]*}"
        case "$word" in
            scripts/* | tools/* | cmake/* | tests/* | source/* | assets/* | docs/*)
                path="$root/$word" ;;
            build/*/*/*)
                path="$build/${word#build/*/}" ;;
            *) continue ;;
        esac
        checked=$((checked + 1))
        if [[ ! -e "$path" ]]; then
            echo "${file#"$root"/}:$line: '$word' does not exist ($path)"
            missing=$((missing + 1))
        fi
    done
done < <(awk '
    FNR == 1 { fenced = 0; shell = 0 }
    /^```/ { if (fenced) { fenced = 0; shell = 0 } else { fenced = 1; shell = ($0 ~ /^```(sh|bash)?$/) } next }
    shell { print FILENAME ":" FNR ":" $0 }' "$root/README.md" "$root"/docs/*.md)

echo "$checked paths named in the documentation's commands, $missing missing"
[[ $checked -gt 0 && $missing -eq 0 ]]

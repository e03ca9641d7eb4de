#!/usr/bin/env bash
# Our C and C++ sources follow the repository's .clang-format (Debian 12's clang-format 14).
# Usage: check-format.sh SOURCE_DIR     exit 77 (skipped) without clang-format
set -euo pipefail

root="$1"
if ! command -v clang-format > /dev/null; then
    echo "skipped: no clang-format (apt-get install clang-format)"
    exit 77
fi

mapfile -d '' files < <(find "$root/source" "$root/tools" "$root/tests" "$root/benchmarks" \
                             -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print0)
clang-format --dry-run -Werror --style=file "${files[@]}"
echo "${#files[@]} files follow .clang-format"

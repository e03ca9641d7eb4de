#!/usr/bin/env bash
# Every shell script of the repository parses, with the shell its first line names (sourced
# helpers with bash), and ShellCheck, when installed, finds no warning in any of them, following
# what each sources. Catches the scripts the test command never runs, such as the measurements.
#   lint-scripts.sh SOURCE_DIR
set -euo pipefail

root="${1:?usage: lint-scripts.sh SOURCE_DIR}"
cd "$root"
# The files git knows and new ones it does not ignore; from an export without git, every one.
mapfile -t scripts < <({ git ls-files --cached --others --exclude-standard '*.sh' 2> /dev/null \
    || find . -name '*.sh' -not -path './build/*'; } | while read -r file; do [[ ! -f "$file" ]] || echo "$file"; done)
[[ ${#scripts[@]} -gt 0 ]] || { echo "FAIL: no scripts found in $root"; exit 1; }

failed=0
for script in "${scripts[@]}"; do
    shell="bash"
    [[ "$(head -n 1 "$script")" != "#!/bin/sh" ]] || shell="sh"
    "$shell" -n "$script" || { echo "FAIL: $script does not parse ($shell -n)"; failed=1; }
done
echo "${#scripts[@]} scripts parsed"

if command -v shellcheck > /dev/null; then
    if shellcheck -x -S warning "${scripts[@]}"; then
        echo "ShellCheck: no warnings"
    else
        echo "FAIL: ShellCheck warns"
        failed=1
    fi
else
    echo "ShellCheck is not installed: only parsed (apt-get install shellcheck)"
fi
exit "$failed"

#!/usr/bin/env bash
# Fails when a file outside platform/ (and its tests in tests/platform) includes a Qt header or a
# Qt-side helper header of platform/private: Qt is the platform layer's own business.
set -euo pipefail
cd "$(dirname "$0")/.."
pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](Q[A-Za-z0-9_]*(/[A-Za-z0-9_.]+)?|qt[a-z0-9_]*\.h|[^">]*private/[^">]*|GraphicsQt\.h)[">]'
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files -co --exclude-standard -- '*.h' '*.hpp' '*.cpp' '*.cc' \
        ':!:platform/**' ':!:tests/platform/**')
else
    mapfile -t files < <(find . -path ./platform -prune -o -path ./tests/platform -prune -o \
        -path './build*' -prune -o -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \) \
        -print | sed 's|^\./||')
fi
found=0
for f in "${files[@]}"; do
    [ -f "$f" ] || continue
    if grep -nE "$pattern" "$f" /dev/null; then
        found=1
    fi
done
if [ "$found" -ne 0 ]; then
    echo "check-qt-includes: Qt headers are included only inside platform/ and tests/platform" >&2
    exit 1
fi

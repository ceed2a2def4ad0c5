#!/usr/bin/env bash
# Fails when a library folder includes a header of a folder it may not know. The layers point
# down: platform, then foundation, then the subsystems, then library/ (the start-up table) at the
# top. Between subsystems only these edges exist: the filters use the progress window and the
# preview the filters (each runs the other's dialogs and jobs), the engine prints, previews and
# evaluates through the filters, the preview and the parser, the controls build on the engine, and
# the design-time registration knows every subsystem it registers.
set -euo pipefail
cd "$(dirname "$0")/.."
declare -A allowed=(
    [platform]="platform"
    [foundation]="platform foundation"
    [parser]="platform parser"
    [filters]="platform foundation filters preview"
    [preview]="platform foundation preview filters"
    [engine]="platform foundation parser filters preview engine"
    [controls]="platform foundation parser engine controls"
    [design]="platform foundation parser engine filters preview controls design"
    [library]="platform foundation parser engine filters preview controls design library"
)
found=0
for dir in "${!allowed[@]}"; do
    [ -d "$dir" ] || continue
    while IFS=: read -r file line target; do
        if [[ " ${allowed[$dir]} " != *" $target "* ]]; then
            echo "$file:$line: $dir/ includes $target/" >&2
            found=1
        fi
    done < <(grep -rnoE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z]+/' "$dir" --include='*.h' --include='*.cpp' |
        sed -E 's/#[[:space:]]*include[[:space:]]*"([a-z]+)\//\1/; s/:[[:space:]]*/:/2')
done
if [ "$found" -ne 0 ]; then
    echo "check-layers: a folder includes a layer above it or beside it without an allowed edge" >&2
    exit 1
fi

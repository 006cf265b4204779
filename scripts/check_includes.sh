#!/usr/bin/env bash
# Fails when a game folder, the runtime's API (src/platform) or src/common includes a file of
# the runtime's implementation (src/engine): the game reaches the runtime through src/platform
# only. Each offending include gets one line.
#   bash scripts/check_includes.sh [ROOT]     checks the tree at ROOT (default: this one)
#   bash scripts/check_includes.sh --self-test  plants bad includes in a scratch tree and
#                                               expects each to be found
set -euo pipefail

FOLDERS=(common platform run track game_scene menu startup ads scenes procedural bot)

# Exit status 0 when clean, 1 with a line per offending include, 2 when the tree cannot be read.
check() {
    local root=$1 dirs=() d hits status=0
    for d in "${FOLDERS[@]}"; do
        if [ -d "$root/src/$d" ]; then dirs+=("$root/src/$d"); fi
    done
    if [ ${#dirs[@]} -eq 0 ]; then
        echo "check_includes: no game folders under $root/src" >&2
        return 2
    fi
    # An include whose path reaches the runtime's folder, however it is spelled.
    hits=$(grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.inl' \
        '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^">]*/)?engine/' "${dirs[@]}") ||
        status=$?
    if [ "$status" -gt 1 ]; then
        echo "check_includes: cannot read the sources under $root/src" >&2
        return 2
    fi
    if [ -n "$hits" ]; then
        while IFS= read -r line; do
            echo "check_includes: ${line#"$root"/}: the game reaches the runtime through" \
                "src/platform, never src/engine" >&2
        done <<<"$hits"
        return 1
    fi
    return 0
}

self_test() {
    local bad folder status
    tmp=$(mktemp -d)  # not local: the exit trap removes it
    trap 'rm -rf "$tmp"' EXIT
    mkdir -p "$tmp/src/track" "$tmp/src/platform" "$tmp/src/engine/render"
    printf '#include "platform/scene.h"\n// a comment naming engine/render/internal.h\n' \
        >"$tmp/src/track/Good.cpp"
    printf '#include "engine/render/internal.h"\n' >"$tmp/src/engine/render/list.cpp"
    if ! check "$tmp"; then
        echo "check_includes self-test: a clean tree was refused" >&2
        return 1
    fi
    for bad in '#include "engine/render/internal.h"' '  #  include <engine/ui/font_check.h>' \
        '#include "../engine/render/internal.h"' '#include "src/engine/window/web.h"'; do
        for folder in track platform; do
            printf '%s\n' "$bad" >"$tmp/src/$folder/Bad.h"
            status=0
            check "$tmp" 2>/dev/null || status=$?
            rm "$tmp/src/$folder/Bad.h"
            if [ "$status" -ne 1 ]; then
                echo "check_includes self-test: src/$folder missed: $bad" >&2
                return 1
            fi
        done
    done
    echo "check_includes self-test: every planted include was found"
}

if [ "${1:-}" = "--self-test" ]; then
    self_test
else
    check "${1:-$(cd "$(dirname "$0")/.." && pwd)}"
fi

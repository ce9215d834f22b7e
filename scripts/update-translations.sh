#!/usr/bin/env bash
# Brings the interface texts of src/ (all but the analysis library, which has
# its own translation files) into src/resources/viewer_ru.ts and viewer_en.ts.
# New texts arrive unfinished: give each its English in viewer_en.ts (Russian is
# the source language, so viewer_ru.ts keeps them as they arrive). Contexts stay
# sorted by name and no source lines are recorded, so that additions of
# different people merge cleanly.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
folders=()
for dir in src/*/; do
    case "$dir" in
        src/analysis/|src/resources/) ;;
        *) folders+=("$dir") ;;
    esac
done
for language in ru en; do
    ts=src/resources/viewer_$language.ts
    lupdate -silent -I src -locations none -no-obsolete -source-language ru_RU \
        -target-language "$language" "${folders[@]}" -ts "$ts"
    lconvert -sort-contexts -locations none -i "$ts" -o "$ts"
done

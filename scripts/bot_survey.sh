#!/usr/bin/env bash
# Lets the autoplay bot play one run per seed, each with a fresh saved progress, and prints
# each run and the median game time.
# Usage: scripts/bot_survey.sh [SECONDS=3600] [FIXED_DT=0.0166667] [SEEDS=20] [BUILD=build]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-3600}
dt=${2:-0.0166667}
seeds=${3:-20}
build=${4:-build}
[ -x "$build/coopdash" ] || bash scripts/build.sh "$build"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
jobs=$(nproc)
for s in $(seq 1 "$seeds"); do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
    "$build/coopdash" --headless --scene Game_Scene --bot --runs 1 --seconds "$seconds" --seed "$s" \
        --fixed-dt "$dt" --store "$out/$s.db" | tail -n 1 >"$out/$s" &
done
wait
for s in $(seq 1 "$seeds"); do echo "seed $s: $(cat "$out/$s")"; done
for s in $(seq 1 "$seeds"); do sed -n 's/.*game time \([0-9.]*\) s.*/\1/p' "$out/$s"; done |
    sort -n | awk '{ t[NR] = $1 } END {
        m = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2;
        printf "median game time %.1f s over %d runs (shortest %.1f s, longest %.1f s)\n", m, NR, t[1], t[NR] }'

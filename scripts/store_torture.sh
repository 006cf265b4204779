#!/usr/bin/env bash
# Tortures the saved-progress store with the store tests' own child processes:
#   bash scripts/store_torture.sh [KILLS] [GAMES] [RUNS]
# KILLS writers are killed (SIGKILL) at random moments of saving, each store is checked for
# integrity and for acknowledged values gone back; then GAMES games save RUNS runs each on one
# store at once and the coins stored must equal the sum of their runs.
set -euo pipefail
cd "$(dirname "$0")/.."
kills="${1:-1000}"
games="${2:-4}"
runs="${3:-250}"
build="${BUILD_DIR:-build}"
[ -x "$build/test_store" ] || bash scripts/build.sh "$build"
COOPDASH_STORE_KILLS="$kills" COOPDASH_STORE_GAMES="$games" COOPDASH_STORE_RUNS="$runs" \
  "$build/test_store" --gtest_filter='StoreProcesses.AKilled*:StoreProcesses.FourGames*' |
  grep -E 'killed|games x|OK|FAILED'

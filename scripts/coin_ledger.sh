#!/usr/bin/env bash
# Lets the whole-app bot play under each advertising setting, each with a fresh saved
# progress, and checks the coins the store ends with against a ledger kept from the event log:
# every saved run's coins (counted coin by coin), twice over when its rewarded video was
# earned, plus the chest prizes, less the purchases.
# Usage: scripts/coin_ledger.sh [SECONDS=1800] [BUILD=build]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-1800}
build=${2:-build}
[ -x "$build/coopdash" ] || bash scripts/build.sh "$build"
command -v sqlite3 >/dev/null || { echo "coin_ledger: needs the sqlite3 command" >&2; exit 2; }
settings=(none late=2 fault=earned-after-closed fault=closed-before-earned fault=never-loads
    fault=fails-every-load fill=0.5)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
jobs=$(nproc)
failed=0
for i in "${!settings[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || failed=1; done
    ads=()
    [ "${settings[$i]}" = none ] || ads=(--ads "${settings[$i]}")
    # Bot notes go to stdout and events to stderr, each line flushed: one file keeps their order.
    "$build/coopdash" --headless --bot --bot-quits-after 15 --seconds "$seconds" \
        --store "$out/$i.db" --events "${ads[@]}" >"$out/$i.log" 2>&1 &
done
while [ "$(jobs -rp | wc -l)" -gt 0 ]; do wait -n || failed=1; done

# The log's lines are "<frame> <game time> <text>". A "scene" line starts a scene; a run's
# coins are its "coin at" lines up to its "saved". Its video counts as earned when the game got
# the reward, or when the player closed the video after the reward showed (a reward still on
# its way when the session ends is not owed yet).
ledger() {
    awk '
        function close_scene(final) {
            if (saved) {
                earned = got || ((granted || watched) && !final)
                total += runCoins * (earned ? 2 : 1)
                runs++
                doubled += earned ? 1 : 0
            }
            coins = 0; saved = 0; got = 0; granted = 0; watched = 0; rewarded = 0
        }
        /^coopdash: /             { print "fault: " $0 > "/dev/stderr"; bad = 1; next }
        { $1 = $2 = ""; sub(/^ +/, "") }
        /^scene /                 { close_scene(0) }
        /^coin at /               { coins++ }
        /^saved$/                 { saved = 1; runCoins = coins }
        /^ad rewarded shown$/     { rewarded = 1; videos++ }
        /^ad interstitial shown$/ { rewarded = 0 }
        /^tap AdClose$/           { if (rewarded) watched = 1 }
        /^ad reward earned$/      { got = 1 }
        /^ad reward granted$/     { granted = 1 }
        /^chest prize [0-9]+/     { split($0, w, /[ ,]/); total += w[3] }
        /^bought [^ ]+ for [0-9]+/ { total -= $4 }
        END {
            close_scene(1)
            printf "%d %d %d %d %d\n", runs, videos + 0, doubled + 0, total, bad + 0
        }' "$1"
}

printf "%-30s %6s %7s %8s %9s %9s  %s\n" setting runs videos doubled ledger store match
for i in "${!settings[@]}"; do
    read -r runs videos doubled total bad < <(ledger "$out/$i.log")
    store=$(sqlite3 "$out/$i.db" "SELECT value FROM kv WHERE key = 'numberOfCoins'")
    store=${store:-0}
    match=yes
    if [ "$total" != "$store" ] || [ "$bad" != 0 ]; then
        match=NO
        failed=1
    fi
    printf "%-30s %6s %7s %8s %9s %9s  %s\n" "${settings[$i]}" "$runs" "$videos" "$doubled" \
        "$total" "$store" "$match"
done
exit "$failed"

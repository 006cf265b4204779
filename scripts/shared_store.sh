#!/usr/bin/env bash
# Lets GAMES whole-app bot games play at once on one saved progress, with the shop and the
# chest live, and checks the store against what the games did:
#   bash scripts/shared_store.sh [SECONDS=1800] [GAMES=8]
# SECONDS is each game's game time. The coins stored at the end must equal the ledger summed
# from the games' event logs: the coins of every saved run, the chest's prizes, less the
# purchases (no rewarded videos: --ads fill=0, so a run's coins are the coins it picked up).
#
# The chest waits four hours of the wall clock, and headless games play many times faster
# than that: left alone, one waiting period would span the whole session. So a watcher ends
# each period soon after its opening, moving the saved moment back by the wait (one write of
# that key, as if four hours had passed); every prize must follow a different period's end.
# Needs the sqlite3 command-line tool. BUILD_DIR picks the build (default build).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-1800}
games=${2:-8}
build=${BUILD_DIR:-build}
command -v sqlite3 >/dev/null || {
    echo "shared_store: needs the sqlite3 command-line tool (Debian package sqlite3)" >&2
    exit 2
}
[ -x "$build/coopdash" ] || bash scripts/build.sh "$build"
out=$(mktemp -d)
keep=0
trap '[ "$keep" = 1 ] || rm -rf "$out"' EXIT
store="$out/progress.db"
wait_ticks=$((4 * 3600 * 10000000 + 10000000)) # the chest's wait and a second, in 100 ns ticks

query() { sqlite3 -cmd ".timeout 5000" "$store" "$1"; }

start=$(date +%s.%N)
pids=()
for n in $(seq 1 "$games"); do
    "$build/coopdash" --headless --bot --bot-quits-after 15 --seconds "$seconds" --store "$store" \
        --events --ads fill=0 --seed "$n" >"$out/$n.out" 2>"$out/$n.log" &
    pids+=($!)
done

# Ends the chest's waiting period after each opening: only a moment that an opening saved
# (compared and swapped, so an opening in between is never written over) is moved back.
: >"$out/periods"
(
    aged=""
    while [ ! -e "$out/done" ]; do
        now=$(query "SELECT value FROM kv WHERE key = 'LastChestOpen'" 2>/dev/null || true)
        if [[ "$now" =~ ^[0-9]+$ && "$now" != "$aged" ]]; then
            moved=$((now - wait_ticks))
            got=$(query "UPDATE kv SET value = '$moved' WHERE key = 'LastChestOpen' AND
                         value = '$now' RETURNING value" 2>/dev/null || true)
            if [ "$got" = "$moved" ]; then
                echo "$moved" >>"$out/periods"
                aged=$moved
            fi
        fi
        sleep 0.005
    done
) &
watcher=$!

failed=0
for i in "${!pids[@]}"; do
    if ! wait "${pids[$i]}"; then
        echo "game $((i + 1)) failed: $(tail -n 1 "$out/$((i + 1)).out")"
        failed=1
    fi
done
touch "$out/done"
wait "$watcher"
wall=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')

# The store's own lines (a game that had to play in memory) are worth seeing.
grep -h "^store:" "$out"/*.log | sort | uniq -c | sed 's/^ */store said /' || true

# A run's coins are those its game picked up since its last save; a run the session ended
# before it was saved stored none.
awk -v periodsFile="$out/periods" -v ledgerFile="$out/ledger" '
    / coin at / { run[FILENAME]++ }
    / saved$/ { runs++; runCoins += run[FILENAME]; run[FILENAME] = 0 }
    / chest prize / { prizes++; prizeCoins += $5 + 0
                      last = $0 ~ /never opened before/ ? "never" : $NF
                      opened[last]++ }
    / chest not paid: / { refusedChest++ }
    / bought .* for / { bought++; spent += $NF }
    / not bought .*: owned/ { owned++ }
    / not bought .*: balance/ { spentElsewhere++ }
    END {
        periods = 1
        period["never"] = 1
        while ((getline p < periodsFile) > 0) { period[p] = 1; periods++ }
        most = 0; strays = 0
        for (p in opened) {
            if (opened[p] > most) most = opened[p]
            if (!(p in period)) strays += opened[p]
        }
        ledger = runCoins + prizeCoins - spent
        printf "runs saved %d: %d coins\n", runs, runCoins
        printf "chest prizes %d: %d coins\n", prizes, prizeCoins
        printf "purchases %d: %d coins (refused: %d already bought in another game, %d no longer paid for)\n",
            bought, spent, owned, spentElsewhere
        print ledger > ledgerFile
        printf "chest: %d openings in %d waiting periods (%d ended by the watcher), at most %d in one period, %d after no period end; %d taps found it opened by another game\n",
            prizes, periods, periods - 1, most, strays, refusedChest + 0
        if (most > 1 || strays > 0) exit 3
    }' "$out"/*.log || failed=1

ledger=$(cat "$out/ledger")
coins=$(query "SELECT value FROM kv WHERE key = 'numberOfCoins'")
printf "%d games x %s s of game time in %s s: store %s coins, ledger %s coins: %s\n" \
    "$games" "$seconds" "$wall" "$coins" "$ledger" "$([ "$coins" = "$ledger" ] && echo match ||
        echo MISMATCH)"
[ "$coins" = "$ledger" ] || failed=1
if [ "$failed" = 1 ]; then
    keep=1
    echo "the games' logs are in $out"
    exit 1
fi

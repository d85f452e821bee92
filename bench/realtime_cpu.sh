#!/bin/bash
# The game's CPU use played in real time: runs the demo disc's route for 600
# frames at 60 Hz (no --fast), headless, and prints CPU seconds over wall
# seconds (goal at or under 0.30, all threads together). Then the cost of the
# frame outputs: the same frames with --fast, with and without
# --screenshot-every 10 and --wav, as a ratio of their CPU seconds (goal at or
# under 1.05). Not a test: it only measures.
# BUILD_DIR (default build) names the build; GX_RASTER_THREADS the workers.
set -e
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
FRAMES=${FRAMES:-600}
game="$BUILD_DIR/game/game"
disc="$BUILD_DIR/data/demodisc/disc"
[ -x "$game" ] && [ -d "$disc" ] || { echo "build the game and the demo disc first ($BUILD_DIR)" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Runs the game with the given options; prints "CPU WALL" seconds.
measure() {
    rm -f "$tmp/card-a.img"
    local start end cpu0 cpu1
    TIMEFORMAT='%3U %3S %3R'
    { time "$game" --disc "$disc" --frames "$FRAMES" --input tools/demodisc/demo.input \
        --card-a unformatted:"$tmp/card-a.img" "$@" >"$tmp/log" 2>&1; } 2>"$tmp/time"
    awk '{ printf "%.3f %.3f\n", $1 + $2, $3 }' "$tmp/time"
}

read -r cpu wall < <(measure)
awk -v c="$cpu" -v w="$wall" -v f="$FRAMES" \
    'BEGIN { printf "real time, %d frames: %.2f CPU s over %.2f wall s = %.3f of one core (goal at or under 0.30)\n", f, c, w, c / w }'

read -r plain _ < <(measure --fast)
mkdir -p "$tmp/frames"
read -r outputs _ < <(measure --fast --screenshot-dir "$tmp/frames" --screenshot-every 10 --wav "$tmp/game.wav")
awk -v p="$plain" -v o="$outputs" \
    'BEGIN { printf "--fast with PNG frames every 10 and --wav / without = %.2f CPU s / %.2f = %.3f (goal at or under 1.05)\n", o, p, o / p }'

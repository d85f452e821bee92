#!/bin/bash
# The game's CPU use played in real time: runs the demo disc's route for 600
# frames at 60 Hz (no --fast), headless, and prints CPU seconds over wall
# seconds (goal at or under 0.30, all threads together). Then the cost of the
# frame outputs: the same frames with --fast, with and without
# --screenshot-every 10 and --wav, as a ratio of their wall seconds (goal at
# or under 1.05), and of their CPU seconds. Not a test: it only measures.
# BUILD_DIR (default build) names the build; GX_RASTER_THREADS the workers;
# SCENES=1 measures each scene of the whole route instead (below).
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

# SCENES=1: the whole route in real time instead, its CPU over wall time for
# each scene (from the trace's scene column, the process's CPU read from
# /proc ten times a second), and the busiest scene's.
if [ "${SCENES:-0}" = 1 ]; then
    frames=${ROUTE_FRAMES:-3850}
    rm -f "$tmp/card-a.img" "$tmp/trace"
    "$game" --disc "$disc" --frames "$frames" --input tools/demodisc/demo.input \
        --card-a unformatted:"$tmp/card-a.img" --trace "$tmp/trace" >"$tmp/log" 2>&1 &
    pid=$!
    tick=$(getconf CLK_TCK)
    : >"$tmp/samples"
    while kill -0 "$pid" 2>/dev/null; do
        # scene, CPU ticks (user + system, every thread), wall seconds
        scene=$(tail -n 1 "$tmp/trace" 2>/dev/null | awk '{ print $2 }')
        cpu=$(awk '{ print $14 + $15 }' "/proc/$pid/stat" 2>/dev/null) || break
        echo "${scene:--} $cpu $(date +%s.%N)" >>"$tmp/samples"
        sleep 0.1
    done
    wait "$pid" || true
    awk -v tick="$tick" '
        $2 == "" { next }
        $1 != scene { if (scene != "") { cpu[scene] += lastCpu - startCpu; wall[scene] += lastWall - startWall }
                      if (!(($1) in seen)) { order[n++] = $1; seen[$1] = 1 }
                      scene = $1; startCpu = $2; startWall = $3 }
        { lastCpu = $2; lastWall = $3 }
        END {
            cpu[scene] += lastCpu - startCpu; wall[scene] += lastWall - startWall
            for (i = 0; i < n; ++i) {
                s = order[i]
                if (wall[s] < 1) continue
                r = cpu[s] / tick / wall[s]
                printf "real time, scene %s: %.2f CPU s over %.2f wall s = %.3f of one core\n", s, cpu[s] / tick, wall[s], r
                if (s ~ /^DM/ && r > best) { best = r; busiest = s }
            }
            if (busiest != "") printf "busiest scene %s: %.3f of one core (goal at or under 0.30)\n", busiest, best
        }' "$tmp/samples"
    exit 0
fi

read -r cpu wall < <(measure)
awk -v c="$cpu" -v w="$wall" -v f="$FRAMES" \
    'BEGIN { printf "real time, %d frames: %.2f CPU s over %.2f wall s = %.3f of one core (goal at or under 0.30)\n", f, c, w, c / w }'

# The outputs' cost: the run's wall time with them against without (the
# frame loop hands the PNG frames to a writer thread, so this is what they
# cost a run), and the CPU they add on every thread. Each is the best of three.
best() { sort -n | head -1; }
for i in 1 2 3; do measure --fast; done >"$tmp/plain"
mkdir -p "$tmp/frames"
for i in 1 2 3; do measure --fast --screenshot-dir "$tmp/frames" --screenshot-every 10 --wav "$tmp/game.wav"; done >"$tmp/outputs"
pc=$(cut -d' ' -f1 "$tmp/plain" | best); pw=$(cut -d' ' -f2 "$tmp/plain" | best)
oc=$(cut -d' ' -f1 "$tmp/outputs" | best); ow=$(cut -d' ' -f2 "$tmp/outputs" | best)
awk -v pw="$pw" -v ow="$ow" -v pc="$pc" -v oc="$oc" \
    'BEGIN { printf "--fast with PNG frames every 10 and --wav / without = %.2f wall s / %.2f = %.3f (goal at or under 1.05); CPU %.2f s / %.2f = %.3f\n", ow, pw, ow / pw, oc, pc, oc / pc }'

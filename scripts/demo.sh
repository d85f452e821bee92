#!/bin/sh
# The main job: builds the tools, `game` and `launcher` (scripts/build.sh),
# writes the two-disc demo set with our tools, runs the game headless on the
# first disc from boot (the card check formats its new card, the logo movies
# play) through the menu into the first scene, where scripted
# input plays the title character through the courtyard and its portal into
# the second scene, its talks and credits, and on through its portal into
# the third, where it bounces onto the sentry NPC, fires the bubble missile
# into a target and rides the bungee into a pit, on through a hall's
# cutscene, disco floor, jellies and totem stack (it bounces the top totem
# off) into the workshop, where it opens the pause map
# once and watches the crate break, and into the yard of gadgets and its
# teleport boxes and bus stop, keeping PNG frames, the sound and the trace;
# then plays the characters' run, on a copy of the disc whose settings boot
# into the practice yard with the character switch on: the second character
# carries and throws a crate, the third climbs a ledge and swings from a
# hitch (tools/demodisc/characters.input); then runs
# the launcher through its screens with scripted input (it boots the game
# from the disc it ends on). It says what it does as it goes and ends with a
# summary; the programs' own messages go to log files in the output folder.
# BUILD_DIR (default build) and OUT_DIR (default out) choose the folders.
set -e
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
OUT=${OUT_DIR:-out}
GAME_FRAMES=5653
LAUNCHER_FRAMES=900
CHARACTERS_FRAMES=720
scripts/build.sh

rm -rf "$OUT/discs" "$OUT/game-frames" "$OUT/launcher-frames" "$OUT/game.wav" "$OUT/game-trace.txt" \
    "$OUT/game.log" "$OUT/launcher.log" "$OUT/discs.log" "$OUT/card-a.img" "$OUT/characters-frames" \
    "$OUT/characters-trace.txt" "$OUT/characters.log" "$OUT/characters-card-a.img"
mkdir -p "$OUT"
"$BUILD_DIR/tools/discset" "$OUT/discs" >"$OUT/discs.log"
for disc in disc1 disc2; do
    "$BUILD_DIR/tools/discbuild" "$BUILD_DIR/data/demodisc/work/disc.manifest" "$OUT/discs/$disc" >>"$OUT/discs.log"
done
echo "discs written: $OUT/discs/disc1 and $OUT/discs/disc2, the demo disc of tools/demodisc"

tty=false
[ -t 1 ] && tty=true

# The scenes the trace shows entered, "FRAME SCENE" a line (whole lines only:
# the program may be writing the last one).
scenes() {
    [ -f "$OUT/game-trace.txt" ] || return 0
    awk 'NF >= 11 && $2 != s { s = $2; print $1, $2 }' "$OUT/game-trace.txt"
}

# The newest frame number PROGRAM has written in the folder DIR.
last_frame() {
    ls "$1" 2>/dev/null | sed -n 's/^.*-0*\([0-9][0-9]*\)\.png$/\1/p' | sort -n | tail -n 1
}

# Waits for the program PID, printing the scenes entered as they come and,
# on a terminal, a line of the frames done; returns the program's status.
follow() {
    pid=$1 frames_dir=$2 total=$3 with_scenes=$4
    shown=0
    while :; do
        running=true
        kill -0 "$pid" 2>/dev/null || running=false
        if $with_scenes; then
            scenes | sed -n "$((shown + 1)),\$p" >"$OUT/.scenes.new"
            while read -r frame scene; do
                $tty && printf '\r\033[K'
                echo "  frame $frame: scene $scene entered"
                shown=$((shown + 1))
            done <"$OUT/.scenes.new"
            rm -f "$OUT/.scenes.new"
        fi
        $running || break
        if $tty; then
            done_frames=$(last_frame "$frames_dir")
            printf '\r\033[K  %s of %s frames' "${done_frames:-0}" "$total"
        fi
        sleep 0.25
    done
    $tty && printf '\r\033[K'
    status=0
    wait "$pid" || status=$?
    return "$status"
}

# A program that failed: its status and last messages, then the job ends.
failed() {
    echo "$1 ended with status $2; its last messages ($3):" >&2
    tail -n 20 "$3" >&2
    exit 1
}

echo "game: $GAME_FRAMES frames headless from boot through the menu, played by tools/demodisc/demo.input"
"$BUILD_DIR/game/game" --disc "$OUT/discs/disc1" --fast --frames "$GAME_FRAMES" --input tools/demodisc/demo.input \
    --screenshot-dir "$OUT/game-frames" --screenshot-every 10 --wav "$OUT/game.wav" --trace "$OUT/game-trace.txt" \
    --card-a unformatted:"$OUT/card-a.img" \
    >"$OUT/game.log" 2>&1 &
follow $! "$OUT/game-frames" "$GAME_FRAMES" true || failed game $? "$OUT/game.log"

echo "characters: $CHARACTERS_FRAMES frames in the practice yard, played by tools/demodisc/characters.input"
cp -R "$OUT/discs/disc1" "$OUT/discs/characters"
sed -e 's/^BOOT = DM01$/BOOT = DM07/' -e 's/^ShowMenuOnBoot = 1$/ShowMenuOnBoot = 0/' \
    "$OUT/discs/disc1/WX.INI" >"$OUT/discs/characters/WX.INI"
echo "g.CheatPlayerSwitch = 1" >>"$OUT/discs/characters/WX.INI"
"$BUILD_DIR/game/game" --disc "$OUT/discs/characters" --fast --frames "$CHARACTERS_FRAMES" \
    --input tools/demodisc/characters.input --screenshot-dir "$OUT/characters-frames" --screenshot-every 10 \
    --trace "$OUT/characters-trace.txt" --card-a "$OUT/characters-card-a.img" >"$OUT/characters.log" 2>&1 &
follow $! "$OUT/characters-frames" "$CHARACTERS_FRAMES" false || failed characters $? "$OUT/characters.log"

echo "launcher: $LAUNCHER_FRAMES frames through its notice, splash, selection and disc change, then the chosen disc's game"
"$BUILD_DIR/launcher/launcher" --disc "$OUT/discs/disc1" --fast --frames "$LAUNCHER_FRAMES" \
    --input tools/discset/launcher_demo.input --screenshot-dir "$OUT/launcher-frames" --screenshot-every 10 \
    >"$OUT/launcher.log" 2>&1 &
follow $! "$OUT/launcher-frames" "$LAUNCHER_FRAMES" false || failed launcher $? "$OUT/launcher.log"

# 16-bit stereo at 32 kHz after the 44-byte header.
wav_bytes=$(wc -c <"$OUT/game.wav")
seconds=$(awk -v b="$wav_bytes" 'BEGIN { printf "%.1f", (b - 44) / 128000 }')
visited=$(scenes | awk '{ printf "%s%s (frame %s)", (NR > 1 ? ", " : ""), $2, $1 }')
echo "summary:"
echo "  scenes visited: ${visited:-none}"
echo "  frames: $GAME_FRAMES of the game, $LAUNCHER_FRAMES of the launcher"
echo "  game: frames (every 10th) in $OUT/game-frames, $seconds s of sound in $OUT/game.wav, its trace in $OUT/game-trace.txt"
echo "  characters: frames in $OUT/characters-frames, the trace in $OUT/characters-trace.txt"
echo "  launcher: frames in $OUT/launcher-frames"
echo "  the programs' messages: $OUT/game.log, $OUT/characters.log, $OUT/launcher.log"
echo "to play: $BUILD_DIR/game/game --disc $OUT/discs/disc1 --window"

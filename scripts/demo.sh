#!/bin/sh
# The main job: builds everything (the demo disc's packages among it),
# writes the two-disc demo set with our tools, runs the game headless on the
# first disc from boot (the card check formats its new card, the logo movies
# play) through the menu into the first scene, where scripted
# input plays the title character through the courtyard and its portal into
# the second scene, keeping PNG frames, the sound and the trace; then runs
# the launcher through its screens with scripted input (it boots the game
# from the disc it ends on).
set -e
cd "$(dirname "$0")/.."
scripts/build.sh
rm -rf out/discs out/game-frames out/launcher-frames out/game.wav out/game-trace.txt out/card-a.img
mkdir -p out
build/tools/discset out/discs
for disc in disc1 disc2; do
    build/tools/discbuild build/data/demodisc/work/disc.manifest out/discs/$disc
done
build/game/game --disc out/discs/disc1 --fast --frames 1000 --input tools/demodisc/demo.input \
    --screenshot-dir out/game-frames --screenshot-every 10 --wav out/game.wav --trace out/game-trace.txt \
    --card-a unformatted:out/card-a.img
build/launcher/launcher --disc out/discs/disc1 --fast --frames 900 \
    --input tools/discset/launcher_demo.input --screenshot-dir out/launcher-frames --screenshot-every 10
echo "demo finished: game frames in out/game-frames, its sound in out/game.wav, its trace in out/game-trace.txt, launcher frames in out/launcher-frames"
echo "to play: build/game/game --disc out/discs/disc1 --window"

#!/bin/sh
# The main job: builds everything, writes the two-disc demo set with our
# tools, runs the game headless on the first disc, then runs the launcher
# through its screens with scripted input (it boots the game from the disc
# it ends on). PNG frames of the launcher land in out/launcher-frames.
set -e
cd "$(dirname "$0")/.."
scripts/build.sh
rm -rf out/discs out/launcher-frames
mkdir -p out
build/tools/discset out/discs
build/game/game --disc out/discs/disc1 --fast --frames 120
build/launcher/launcher --disc out/discs/disc1 --fast --frames 900 \
    --input tools/discset/launcher_demo.input --screenshot-dir out/launcher-frames --screenshot-every 10
echo "demo finished: frames in out/launcher-frames"

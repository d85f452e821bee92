#!/bin/sh
# The main job: builds the demo disc with our tools and runs the game
# headless; frames land in out/frames.
set -e
cd "$(dirname "$0")/.."
scripts/build.sh
mkdir -p out
build/game/game --fast --frames 120
# The launcher through its screens on the demo disc set; frames land in
# out/launcher-frames (every tenth frame).
build/tools/discset out/discs
build/launcher/launcher --disc out/discs/disc1 --fast --frames 900 \
    --input tools/discset/launcher_demo.input --screenshot-dir out/launcher-frames --screenshot-every 10
echo "demo finished"

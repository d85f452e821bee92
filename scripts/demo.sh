#!/bin/sh
# The main job: builds the demo disc with our tools and runs the game
# headless; frames land in out/frames.
set -e
cd "$(dirname "$0")/.."
scripts/build.sh
mkdir -p out
build/game/game --fast --frames 120
echo "demo finished"

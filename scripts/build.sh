#!/bin/sh
# Builds what the main job runs: the tools (with the font and demo disc they
# write), `game` and `launcher` (the `programs` target), on every core
# (JOBS to choose). The folder (BUILD_DIR, default build/) is configured only
# when it has no build yet; later runs build what changed and nothing else.
# Tests and benchmarks are built by scripts/test.sh.
set -e
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
JOBS=${JOBS:-$(nproc)}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
    echo "configuring $BUILD_DIR"
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
echo "building the tools, game and launcher in $BUILD_DIR ($JOBS jobs)"
cmake --build "$BUILD_DIR" --target programs -j "$JOBS"

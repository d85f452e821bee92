#!/bin/sh
# The graphics processor's workers under ThreadSanitizer: builds build-tsan
# (the graphics tests and the game), runs the graphics tests and a short
# headless demo run; a data race fails the run. The demo disc comes from the
# main build when there is one (the tools' threads are not under test), else
# from build-tsan.
set -e
cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc)}
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DENABLE_TSAN=ON \
    -DBUILD_BENCHMARKS=OFF -DENABLE_SDL=OFF >/dev/null
if [ -f build/build.ninja ]; then
    cmake --build build -j "$JOBS" --target demo_disc
    disc=build/data/demodisc/disc
else
    cmake --build build-tsan -j "$JOBS" --target demo_disc
    disc=build-tsan/data/demodisc/disc
fi
cmake --build build-tsan -j "$JOBS" --target test_sdk_gx game
export TSAN_OPTIONS="halt_on_error=1 exitcode=66"
(cd build-tsan && ctest --output-on-failure -j "$JOBS" -R '^Gx')
rm -rf build-tsan/demo-run
mkdir -p build-tsan/demo-run
build-tsan/game/game --disc "$disc" --fast --frames 400 --input tools/demodisc/demo.input \
    --card-a none --screenshot-dir build-tsan/demo-run --screenshot-every 100 >build-tsan/demo-run/log.txt 2>&1 || {
    cat build-tsan/demo-run/log.txt
    exit 1
}
echo "tsan: the graphics tests and the demo run are free of data races"

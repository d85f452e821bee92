#!/bin/sh
# Builds and runs every test, each configuration built once:
# - build/ (the main job's folder): the tools, `game` and `launcher`, the
#   benchmarks (built, run by hand), the end-to-end tests of the demo run,
#   whose frames are checked there as the main job draws them, and of the
#   main job itself, and the SDL window's tests (the sanitizer build has no
#   window back-end); the other end-to-end runs (the modder's guide) are
#   left to the sanitizer build, so that few slow runs are made twice;
# - build-asan/: every other test suite under AddressSanitizer and
#   UndefinedBehaviorSanitizer, but for the main job's and the demo run's
#   whole route (some 5,350 frames, over 14 minutes there): the scripted runs
#   of the modder's guide, the save and load, the workshop, the garden's bog
#   and the robots' and gadgets' yards play its scenes under the sanitizers;
# - build-tsan/: the threaded parts under ThreadSanitizer (scripts/tsan.sh);
# - build-fuzz/: a short run of every fuzz target (scripts/fuzz.sh).
# Each folder is configured only when it has no build yet; compiles go
# through ccache when it is installed. JOBS sets the parallel jobs (default:
# every core).
set -e
cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc)}
export JOBS

echo "== main build: programs, benchmarks, the demo run's, the main job's and the window's tests"
scripts/build.sh
cmake --build build --target benchmarks test_e2e test_sdk_sdl_window -j "$JOBS"
(cd build && ctest --output-on-failure -j "$JOBS" -R '^(DemoRun|MainJob|OffscreenWindow|PicturePlacement)\.')

echo "== sanitizer build: every test"
if [ ! -f build-asan/build.ninja ]; then
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DENABLE_SANITIZERS=ON -DBUILD_BENCHMARKS=OFF \
        -DENABLE_SDL=OFF >/dev/null
fi
cmake --build build-asan -j "$JOBS"
(cd build-asan && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j "$JOBS" -E '^(MainJob|DemoRun)\.')

# A ThreadSanitizer run of the threaded parts, when the project has one.
if [ -x scripts/tsan.sh ]; then
    echo "== thread sanitizer build"
    scripts/tsan.sh
fi

echo "== fuzz targets"
scripts/fuzz.sh 20
echo "every test passed"

#!/bin/sh
# Builds and runs every test, each configuration built once:
# - build/ (the main job's folder): the tools, `game` and `launcher`, the
#   benchmarks (built, run by hand), the end-to-end test of the demo run,
#   whose frames are checked there as the main job draws them, and the SDL
#   window's tests (the sanitizer build has no window back-end); the other
#   end-to-end runs (the main job itself, the modder's guide) are left to
#   the sanitizer build, so that few slow runs are made twice;
# - build-asan/: every test suite under AddressSanitizer and
#   UndefinedBehaviorSanitizer;
# - build-tsan/: the threaded parts under ThreadSanitizer (scripts/tsan.sh);
# - build-fuzz/: a short run of every fuzz target (scripts/fuzz.sh).
# Each folder is configured only when it has no build yet; compiles go
# through ccache when it is installed. JOBS sets the parallel jobs (default:
# every core).
set -e
cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc)}
export JOBS

echo "== main build: programs, benchmarks, the demo run's and the window's tests"
scripts/build.sh
cmake --build build --target benchmarks test_e2e test_sdk_sdl_window -j "$JOBS"
(cd build && ctest --output-on-failure -j "$JOBS" -R '^(DemoRun|OffscreenWindow|PicturePlacement)\.')

echo "== sanitizer build: every test"
if [ ! -f build-asan/build.ninja ]; then
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DENABLE_SANITIZERS=ON -DBUILD_BENCHMARKS=OFF \
        -DENABLE_SDL=OFF >/dev/null
fi
cmake --build build-asan -j "$JOBS"
# The suites' run ends with the demo route's single long run, which leaves
# most cores idle: the thread-sanitizer and fuzz builds take those meanwhile,
# at a lower priority so the route's run keeps its pace. Each part's output
# is shown whole once it is over.
(cd build-asan && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j "$JOBS") \
    >build-asan/ctest.log 2>&1 &
suites=$!
others=0
(
    # A ThreadSanitizer run of the threaded parts, when the project has one.
    if [ -x scripts/tsan.sh ]; then
        echo "== thread sanitizer build"
        nice -n 10 scripts/tsan.sh || exit 1
    fi
    echo "== fuzz targets: build"
    FUZZ_BUILD_ONLY=1 nice -n 10 scripts/fuzz.sh || exit 1
) >build-asan/others.log 2>&1 || others=$?
suites_status=0
wait "$suites" || suites_status=$?
cat build-asan/ctest.log
cat build-asan/others.log
[ "$suites_status" -eq 0 ] || { echo "the sanitizer build's tests failed"; exit 1; }
[ "$others" -eq 0 ] || { echo "the thread-sanitizer or fuzz build failed"; exit 1; }

echo "== fuzz targets"
scripts/fuzz.sh 20
echo "every test passed"

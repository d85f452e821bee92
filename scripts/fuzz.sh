#!/bin/sh
# Builds the libFuzzer targets with clang and runs each for the given number
# of seconds (default 20) over seeds the tools generate. The seed is fixed so
# a run explores the same inputs each time and CI stays repeatable. Targets
# run side by side (FUZZ_JOBS at a time; by default one a core, each being a
# single thread, but at most eight, which libFuzzer's 2 GB cap each keeps
# within 16 GB); a crash
# input is kept under build-fuzz/artifacts/, never in the source tree.
set -e
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--one" ]; then
  secs=$2 f=$3
  name=$(basename "$f" | sed 's/^fuzz_//')
  corpus=build-fuzz/corpus/$name
  mkdir -p "$corpus" build-fuzz/artifacts
  # A target may write its own seeds when asked (see fuzz/README.md).
  FUZZ_WRITE_SEEDS="$corpus" "$f" -runs=0 >/dev/null 2>&1 || true
  if ASAN_OPTIONS=detect_leaks=0 "$f" -seed=1 -max_total_time="$secs" -print_final_stats=0 \
      -artifact_prefix=build-fuzz/artifacts/"$name"- "$corpus" >"build-fuzz/$name.log" 2>&1; then
    echo "fuzzed $name for ${secs}s"
  else
    echo "fuzz target $name failed:"; tail -40 "build-fuzz/$name.log"; exit 1
  fi
  exit 0
fi
SECS=${1:-20}
ls fuzz/*.cpp >/dev/null 2>&1 || { echo "no fuzz targets"; exit 0; }
if [ ! -f build-fuzz/build.ninja ]; then
  # -O1, as libFuzzer's guide advises: it keeps the instrumented build of
  # every library short while the targets still run fast.
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -DNDEBUG" \
    -DBUILD_FUZZERS=ON -DBUILD_TESTS=OFF -DBUILD_BENCHMARKS=OFF -DENABLE_SDL=OFF >/dev/null
fi
cmake --build build-fuzz --target fuzzers -j "${JOBS:-$(nproc)}"
JOBS=${FUZZ_JOBS:-$(nproc)}
[ -n "${FUZZ_JOBS:-}" ] || [ "$JOBS" -le 8 ] || JOBS=8
[ "$JOBS" -ge 1 ] || JOBS=1
ls build-fuzz/fuzz/fuzz_* | xargs -P "$JOBS" -n 1 "$0" --one "$SECS" || { echo "fuzz targets failed"; exit 1; }
echo "fuzz targets clean"

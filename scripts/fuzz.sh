#!/bin/sh
# Builds the libFuzzer targets with clang and runs each for the given number
# of seconds (default 20) over seeds the tools generate. The seed is fixed so
# a run explores the same inputs each time and CI stays repeatable.
set -e
cd "$(dirname "$0")/.."
SECS=${1:-20}
ls fuzz/*.cpp >/dev/null 2>&1 || { echo "no fuzz targets"; exit 0; }
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBUILD_FUZZERS=ON -DBUILD_TESTS=OFF -DBUILD_BENCHMARKS=OFF -DENABLE_SDL=OFF >/dev/null
cmake --build build-fuzz
for f in build-fuzz/fuzz/fuzz_*; do
  name=$(basename "$f" | sed 's/^fuzz_//')
  corpus=build-fuzz/corpus/$name
  mkdir -p "$corpus"
  # A target may write its own seeds when asked (see fuzz/README.md).
  FUZZ_WRITE_SEEDS="$corpus" "$f" -runs=0 >/dev/null 2>&1 || true
  echo "fuzzing $name for ${SECS}s"
  ASAN_OPTIONS=detect_leaks=0 "$f" -seed=1 -max_total_time="$SECS" -print_final_stats=0 "$corpus" >"build-fuzz/$name.log" 2>&1 || { tail -40 "build-fuzz/$name.log"; exit 1; }
done
echo "fuzz targets clean"

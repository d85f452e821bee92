#!/bin/sh
# Installs the Debian packages the build, the tests, the fuzzers and the
# benchmarks need (ccache serves rebuilds of unchanged sources). Runs apt-get
# as root, or through sudo otherwise.
set -e
PKGS="cmake ninja-build ccache g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev googletest libbenchmark-dev libpng-dev libsdl2-dev fonts-dejavu-core libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev"
missing=""
for p in $PKGS; do
  dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing

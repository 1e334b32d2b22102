#!/usr/bin/env bash
# Installs what the build and the tests need, when it is missing: g++, CMake, make and
# GoogleTest from Debian's packages. Does nothing on a machine that has them.
#
#   scripts/install-deps.sh [bench]
#
# With `bench` (as `make bench` calls it), Google Benchmark (libbenchmark-dev) as well, for
# the microbenchmarks.
set -euo pipefail
missing=()
command -v g++ >/dev/null 2>&1 || missing+=(g++)
command -v cmake >/dev/null 2>&1 || missing+=(cmake)
command -v make >/dev/null 2>&1 || missing+=(make)
if [ ! -e /usr/include/gtest/gtest.h ] && [ ! -e /usr/local/include/gtest/gtest.h ]; then
  missing+=(libgtest-dev)
fi
if [ "${1:-}" = bench ] && [ ! -e /usr/include/benchmark/benchmark.h ] &&
  [ ! -e /usr/local/include/benchmark/benchmark.h ]; then
  missing+=(libbenchmark-dev)
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd="sudo"; fi
  $sudo_cmd apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -q "${missing[@]}"
fi

#!/usr/bin/env bash
# Installs what the build and the tests need, when it is missing: g++, CMake, make and
# GoogleTest from Debian's packages. Does nothing on a machine that has them.
#   scripts/install-deps.sh fuzz   also clang and libFuzzer's runtime (libclang-rt-14-dev),
#                                  which `make fuzz` needs.
#   scripts/install-deps.sh bench  also Google Benchmark (libbenchmark-dev), for the
#                                  microbenchmarks of `make bench`.
#   scripts/install-deps.sh format also clang-format, which `make format-check` needs.
set -euo pipefail
missing=()
command -v g++ >/dev/null 2>&1 || missing+=(g++)
command -v cmake >/dev/null 2>&1 || missing+=(cmake)
command -v make >/dev/null 2>&1 || missing+=(make)
if [ ! -e /usr/include/gtest/gtest.h ] && [ ! -e /usr/local/include/gtest/gtest.h ]; then
  missing+=(libgtest-dev)
fi
if [ "${1:-}" = fuzz ]; then
  if ! command -v clang++ >/dev/null 2>&1; then
    missing+=(clang libclang-rt-14-dev)
  elif ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
    clang++ -x c++ -fsanitize=fuzzer -o /dev/null - >/dev/null 2>&1; then
    missing+=(libclang-rt-14-dev)
  fi
fi
if [ "${1:-}" = bench ] && [ ! -e /usr/include/benchmark/benchmark.h ] &&
  [ ! -e /usr/local/include/benchmark/benchmark.h ]; then
  missing+=(libbenchmark-dev)
fi
if [ "${1:-}" = format ] && ! command -v clang-format >/dev/null 2>&1; then
  missing+=(clang-format)
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd="sudo"; fi
  $sudo_cmd apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -q "${missing[@]}"
fi

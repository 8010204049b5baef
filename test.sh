#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Kelvo and passes every test, as CI does (warnings are errors here). Installs the Debian
# packages it needs first. Each build has its own directory:
#   build/          GCC: every program, test and benchmark; all unit and end-to-end tests
#   build-release/  GCC in Release: everything built once, so an optimised build stays clean
#   build-asan/     clang with AddressSanitizer and UndefinedBehaviorSanitizer: the same tests
#   build-tsan/     clang with ThreadSanitizer: the network tests
#   build-fuzz/     clang: each fuzzer for a bounded time under ASan and UBSan
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh test

strict=(-G Ninja -DCMAKE_COMPILE_WARNING_AS_ERROR=ON)
clang=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
export UBSAN_OPTIONS=print_stacktrace=1
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp"

cmake -S . -B build "${strict[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBUILD_TESTING=ON -DKELVO_BUILD_BENCHMARKS=ON
cmake --build build
ctest --test-dir build --output-on-failure -j2

cmake -S . -B build-release "${strict[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_TESTING=ON -DKELVO_BUILD_BENCHMARKS=ON
cmake --build build-release

cmake -S . -B build-asan "${strict[@]}" "${clang[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKELVO_SANITIZE=address,undefined -DBUILD_TESTING=ON -DKELVO_BUILD_BENCHMARKS=OFF
cmake --build build-asan
ctest --test-dir build-asan --output-on-failure -j2

cmake -S . -B build-tsan "${strict[@]}" "${clang[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKELVO_SANITIZE=thread -DKELVO_GUI=OFF -DBUILD_TESTING=ON -DKELVO_BUILD_BENCHMARKS=OFF
cmake --build build-tsan --target tests_net
ctest --test-dir build-tsan --output-on-failure -j2 -L '^net$'

cmake -S . -B build-fuzz "${strict[@]}" "${clang[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKELVO_FUZZ=ON
cmake --build build-fuzz
ctest --test-dir build-fuzz --output-on-failure -j2

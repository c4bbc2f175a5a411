#!/usr/bin/env bash
# Builds every fuzz target with clang (libFuzzer, ASan, UBSan; the libraries they exercise are
# instrumented too) into build-fuzz/ and runs each for its fixed number of runs on its seed
# corpus. A crash, a sanitizer report or a leak fails the run.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$here/build-fuzz
werror=()
[ "${CI:-}" = true ] && werror=(-DLORIMBEL_WERROR=ON)
CC=clang-14 CXX=clang++-14 cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLORIMBEL_FUZZ=ON -DLORIMBEL_BUILD_BENCH=OFF "${werror[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)" --target lorimbel_fuzz_targets
cd "$build"
ctest -L '^fuzz$' -j "$(nproc)" --output-on-failure
# The coverage each target reached (edges as libFuzzer counts them).
for log in "$build"/tests/*/fuzz/*_corpus.log; do
    [ -f "$log" ] || continue
    name=$(basename "$log" _corpus.log)
    printf '%s: %s\n' "$name" "$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | sed -E 's/ +ft:.*//')"
done

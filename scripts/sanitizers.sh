#!/usr/bin/env bash
# Runs the tests of the MIDI path (ring, ports, input, posted messages) under ThreadSanitizer
# and AddressSanitizer+UBSan, and starts and ends the program under AddressSanitizer to find
# leaks at exit. Each build is a folder of its own beside build/.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS="suppressions=$here/tests/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

tests=(midi_tests callbacks_tests platform_tests)

for sanitizer in thread address; do
    build=$here/build-$sanitizer
    targets=("${tests[@]}")
    [ "$sanitizer" = address ] && targets+=(lorimbel)
    echo "== $sanitizer sanitizer: building ${targets[*]}"
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DLORIMBEL_SANITIZE=$sanitizer -DLORIMBEL_BUILD_BENCH=OFF >/dev/null
    cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"
    for t in "${tests[@]}"; do
        echo "== $sanitizer sanitizer: $t"
        "$build/bin/$t" --gtest_brief=1
    done
    if [ "$sanitizer" = address ]; then
        echo "== address sanitizer: the program starts and ends without leaks"
        bash "$here/tests/shell/program-smoke.sh" "$build/bin/lorimbel"
    fi
done
echo "sanitizer runs: all clean"

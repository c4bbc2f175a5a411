#!/usr/bin/env bash
# Runs the tests where the threads are under ThreadSanitizer and AddressSanitizer+UBSan: the
# MIDI path (ring, ports, input, posted messages), the virtual CS1x's device thread, the
# backend contract, the transfers, the core, closing the program during a wait and the JACK
# transport (CTest starts the JACK server they need). Under AddressSanitizer the program is
# also started and ended, to find leaks at exit, and ended by SIGTERM in the middle of a dump
# from the cs1x-sim program on JACK; and the cs1x-sim program is killed and started again under
# the running program, as is the JACK server. Each build is a folder of its own beside
# build/; with four cores or more the two run side by side, each on half of them.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS="suppressions=$here/tests/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$here/tests/tsan.supp"

tests=(midi_tests callbacks_tests platform_tests backend_contract_tests jack_transport_tests
       sim_device_test sim_contract_test cs1x_transfer_tests cs1x_ui_tests player_tests
       monitor_tests library_program_tests program_close_tests core_tests)
werror=()
[ "${CI:-}" = true ] && werror=(-DLORIMBEL_WERROR=ON)

cores=$(nproc)
side_by_side=0
[ "$cores" -ge 4 ] && side_by_side=1
jobs=$cores
[ $side_by_side = 1 ] && jobs=$((cores / 2))

# One sanitizer's build and run; it prints its own stage time.
run() {
    local sanitizer=$1
    local TIMEFORMAT="== $sanitizer sanitizer: %0R s wall, %0U s user + %0S s system CPU"
    time {
        local build=$here/build-$sanitizer
        local targets=("${tests[@]}")
        local run_tests=("${tests[@]}")
        if [ "$sanitizer" = address ]; then
            targets+=(lorimbel cs1x-sim replug_jack_tests replug_server_tests)
            run_tests+=(program_jack_dump replug_jack_tests replug_server_tests)
        fi
        echo "== $sanitizer sanitizer: building ${targets[*]}"
        # -O1 and line tables: what the sanitizers' reports need, at two thirds of the compile time.
        cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
            "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
            -DLORIMBEL_SANITIZE=$sanitizer -DLORIMBEL_BUILD_BENCH=OFF "${werror[@]}" >/dev/null
        cmake --build "$build" -j "$jobs" --target "${targets[@]}"
        echo "== $sanitizer sanitizer: ${run_tests[*]}"
        local regex
        regex="^($(IFS='|'; echo "${run_tests[*]}"))\$"
        (cd "$build" && ctest -R "$regex" -j "$jobs" --output-on-failure --timeout 900)
        if [ "$sanitizer" = address ]; then
            echo "== address sanitizer: the program starts and ends without leaks"
            bash "$here/tests/shell/program-smoke.sh" "$build/bin/lorimbel"
        fi
    }
}

if [ $side_by_side = 1 ]; then
    logs=$(mktemp -d)
    trap 'rm -rf "$logs"' EXIT
    run thread >"$logs/thread.log" 2>&1 &
    thread=$!
    run address >"$logs/address.log" 2>&1 &
    address=$!
    failed=0
    wait $thread || failed=1
    wait $address || failed=1
    cat "$logs/thread.log" "$logs/address.log"
    [ $failed = 0 ] || { echo "sanitizer runs: a run failed"; exit 1; }
else
    run thread
    run address
fi
echo "sanitizer runs: all clean"

#!/usr/bin/env bash
# Installs what is missing, builds and runs every test (no display needed): the sanitizer runs
# of the threaded tests, the fuzz targets for a fixed number of runs, then every CTest test.
# Each stage prints its wall-clock and CPU time; CTest prints its own at the end.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
export QT_QPA_PLATFORM=offscreen

stage() {
    local name=$1
    shift
    echo "== stage: $name"
    local TIMEFORMAT="== stage $name: %0R s wall, %0U s user + %0S s system CPU"
    time "$@"
}

# CI builds with warnings as errors; users' builds only show them.
build_args=()
[ "${CI:-}" = true ] && build_args+=(-DLORIMBEL_WERROR=ON)

started=$SECONDS
stage setup bash "$here/scripts/setup.sh"
stage build bash "$here/scripts/build.sh" "${build_args[@]}"
stage sanitizers bash "$here/scripts/sanitizers.sh"
stage fuzz bash "$here/scripts/fuzz.sh"
echo "== stages before the tests: $((SECONDS - started)) s wall"
echo "== stage: tests"
cd "$here/build"
ctest --output-on-failure -j "$(nproc)" --timeout 900

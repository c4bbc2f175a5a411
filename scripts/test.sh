#!/usr/bin/env bash
# Installs what is missing, builds and runs every test (no display needed).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/setup.sh"
bash "$here/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
bash "$here/scripts/sanitizers.sh"
cd "$here/build"
ctest --output-on-failure -j "$(nproc)" --timeout 900

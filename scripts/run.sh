#!/usr/bin/env bash
# Installs what is missing, builds and starts Lorimbel (with the arguments given, e.g. --ini FILE).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/setup.sh"
bash "$here/scripts/build.sh"
exec "$here/build/bin/lorimbel" "$@"

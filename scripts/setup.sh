#!/usr/bin/env bash
# Installs every Debian 12 package the build, the program and the tests need (run as root).
# Packages already present are left alone, so a second run costs only the check.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev libqt6sql6-sqlite
    librtmidi-dev libasound2-dev libjack-jackd2-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    jackd2 xvfb xauth x11-utils openbox libxcb1-dev fonts-dejavu-core
    clang-14 libclang-rt-14-dev
    libsmf-dev python3 python3-mido
    dpkg-dev lintian desktop-file-utils appstream man-db shared-mime-info
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

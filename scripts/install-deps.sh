#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages Kelvo needs; skips what is installed.
#   install-deps.sh run    what building and running need (./run.sh)
#   install-deps.sh test   that and the test, benchmark and fuzzing tools (./test.sh)
set -euo pipefail

run_packages=(
    g++ cmake ninja-build pkg-config
    libcurl4-openssl-dev libsqlite3-dev
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-translations-l10n libgl-dev libxcb1-dev
    fonts-noto-cjk
    libcpp-httplib-dev # kelvo-market, the bundled marketplace ./run.sh searches
)
test_packages=(
    make
    googletest libgtest-dev libgmock-dev libbenchmark-dev libpcre2-dev
    xvfb xauth xdotool x11-utils
    openbox xclip x11-apps dbus at-spi2-core python3-pyatspi
    desktop-file-utils appstream man-db groff-base
    clang libclang-rt-14-dev llvm
    curl
    libdbus-1-dev python3-dbus python3-gi
)

case ${1:-} in
    run) packages=("${run_packages[@]}") ;;
    test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
    *)
        echo "usage: $0 run|test" >&2
        exit 2
        ;;
esac

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
((${#missing[@]})) || exit 0

sudo=
[ "$(id -u)" -eq 0 ] || sudo=sudo
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Installs the Debian packages Kelvo needs to build, test and run; skips what is installed.
set -euo pipefail

packages=(
    g++ cmake ninja-build pkg-config make
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    libcurl4-openssl-dev libcpp-httplib-dev libsqlite3-dev libpcre2-dev
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-translations-l10n libgl-dev fonts-noto-cjk
    xvfb xauth xdotool x11-utils
    openbox xclip dbus at-spi2-core python3-pyatspi
    desktop-file-utils appstream
    clang libclang-rt-14-dev llvm
    curl
    libdbus-1-dev python3-dbus python3-gi
)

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

#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, when
# any is missing (apt-get as root, sudo otherwise).
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0 libglx-mesa0
  libsdl2-dev libfreetype-dev libfontconfig-dev libpng-dev fonts-liberation
  libgtest-dev libgmock-dev libbenchmark-dev libeigen3-dev
  python3-numpy
  libx11-dev libxext-dev libxcb1-dev libxfixes-dev libxrandr-dev
  xvfb xfonts-base xdotool imagemagick x11-utils
  desktop-file-utils libxml2-utils man-db
  dpkg-dev lintian appstream devscripts doxygen
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

run_as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
echo "Installing: ${missing[*]}"
run_as_root apt-get update -qq
DEBIAN_FRONTEND=noninteractive run_as_root apt-get install -y -qq --no-install-recommends "${missing[@]}"

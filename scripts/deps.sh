#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those missing.
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config git
  clang libclang-rt-dev lld
  # The compilers and the linker run with it (CMakeLists.txt).
  libtcmalloc-minimal4
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libsqlite3-dev libtinyxml2-dev libcurl4-openssl-dev libssl-dev
  libcairo2-dev libpango1.0-dev libfontconfig-dev fonts-wqy-microhei
  libjpeg62-turbo-dev libpng-dev libgif-dev
  liblitehtml-dev
  libmpg123-dev libsdl2-dev
  libsamplerate0-dev libopencore-amrnb-dev libsoundtouch-dev
  # The journeys (tests/journeys): an X server without a screen, input sent
  # through it, screenshots (xwd), the driver.
  python3 xvfb xdotool x11-apps
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  echo "installing: ${missing[*]}"
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

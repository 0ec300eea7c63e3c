#!/usr/bin/env bash
# Installs the Debian packages the kit needs to build and test, when missing
# (clang, its sanitizer and libFuzzer runtimes and llvm-symbolizer for the
# sanitizer build and the fuzz targets; the qt6ct platform theme for the
# window tests, which run the editor under a desktop theme that names no
# fixed font of its own, and the kit's windows under its dark colour scheme;
# the XTest library, through which the window tests type and click as a user).
set -euo pipefail
packages=(build-essential cmake qt6-base-dev qt6-base-dev-tools libqscintilla2-qt6-dev
          qt6-serialport-dev libgl-dev libgtest-dev libgmock-dev xvfb xauth fonts-dejavu-core
          openbox x11-utils libx11-dev libxtst-dev poppler-utils qt6ct clang libclang-rt-14-dev llvm)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi

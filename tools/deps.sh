#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need (only those missing), and those
# named as arguments.
set -euo pipefail
PKGS=(cmake ninja-build g++ ccache mold libgtest-dev libgmock-dev libbenchmark-dev gettext
      qt6-base-dev libqt6opengl6-dev qt6-svg-dev xvfb xauth fonts-dejavu-core "$@")
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends --no-upgrade "${missing[@]}"
fi

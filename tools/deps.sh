#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need (only those missing), and those
# named as arguments.
set -euo pipefail
PKGS=(cmake ninja-build g++ ccache mold libgtest-dev libgmock-dev libbenchmark-dev gettext
      qt6-base-dev libqt6opengl6-dev qt6-svg-dev qt6-translations-l10n xvfb xauth fonts-dejavu-core "$@")
# One look at the package database for all of them: a look per package took seconds on a busy
# machine, before every start of the program.
declare -A installed=()
while read -r name want ok state; do
  [ "$ok $state" = "ok installed" ] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${PKGS[@]}" 2>/dev/null || true)
missing=()
for p in "${PKGS[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends --no-upgrade "${missing[@]}"
fi

#!/bin/sh
# Installs the Debian packages of deps/debian-packages.txt that are not installed yet.
# Runs no apt command at all when everything is present.
set -eu
list="$(dirname "$0")/../deps/debian-packages.txt"
missing=""
for pkg in $(grep -v '^[[:space:]]*#' "$list"); do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $pkg"
  fi
done
if [ -z "$missing" ]; then
  exit 0
fi
echo "installing missing Debian packages:$missing"
if [ "$(id -u)" -eq 0 ]; then
  run=""
elif command -v sudo >/dev/null 2>&1; then
  run="sudo"
else
  echo "error: these Debian packages are missing and neither root nor sudo is available:$missing" >&2
  echo "       install them with: apt-get install$missing" >&2
  exit 1
fi
if ! $run apt-get update -qq || ! DEBIAN_FRONTEND=noninteractive $run apt-get install -y -qq --no-install-recommends $missing; then
  echo "error: could not install:$missing" >&2
  exit 1
fi

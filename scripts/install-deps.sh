#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need; only the missing ones.
# With "package": also what building and proving the .deb needs (make package, make package-test).
# Names are those of Debian 12 and 13 alike (the postgresql metapackage, not a numbered one).
# "install-deps.sh fuzz" adds the compiler and runtime of the fuzz targets (make fuzz).
set -eu
packages=(build-essential cmake pkg-config qt6-base-dev libqt6sql6-sqlite libcurl4-openssl-dev
          fonts-wine python3-aiosmtpd poppler-utils xvfb xdotool imagemagick
          sqlite3 time qtkeychain-qt6-dev libsecret-1-0 gnome-keyring dbus libsecret-tools openssl
          zlib1g-dev libcsv-dev libsqlite3-dev postgresql libqt6sql6-psql libshp-dev ca-certificates
          at-spi2-core python3-pyatspi)
[ "${1:-}" = package ] && packages+=(dpkg-dev file appstream desktop-file-utils debootstrap)
[ "${1:-}" = fuzz ] && packages+=(clang-14 libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"

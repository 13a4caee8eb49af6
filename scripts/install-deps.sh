#!/usr/bin/env bash
# Installs the Debian packages a mode needs; only the missing ones. Names are those of Debian 12 and 13
# alike (the postgresql metapackage, not a numbered one).
#   install-deps.sh          what building and running the program needs (make build, make run)
#   install-deps.sh test     that and the tests' servers and tools (make test, soak, bench): the
#                            PostgreSQL server, an SMTP server, a keyring, a display without a screen
#   install-deps.sh package  that of the first and what building and proving the .deb needs
#   install-deps.sh fuzz     that of the first and the compiler and runtime of the fuzz targets
# Run as root, or as a user with sudo.
set -eu
mode=${1:-build}
# The compiler, the libraries the program links and loads, the font its windows are drawn for, and the
# client side of the keychain and of a PostgreSQL server (never the server itself).
packages=(build-essential cmake pkg-config qt6-base-dev libqt6sql6-sqlite libqt6sql6-psql libcurl4-openssl-dev
          qtkeychain-qt6-dev libsecret-1-0 libpq-dev zlib1g-dev libcsv-dev libsqlite3-dev libshp-dev ca-certificates
          fonts-wine)
case $mode in
    build | run) ;;
    test) packages+=(postgresql python3-aiosmtpd poppler-utils xvfb xdotool imagemagick sqlite3 time
                     gnome-keyring dbus libsecret-tools openssl at-spi2-core python3-pyatspi) ;;
    package) packages+=(dpkg-dev file appstream desktop-file-utils debootstrap lintian) ;;
    fuzz) packages+=(clang libclang-rt-dev) ;; # the release's own clang: 14 on Debian 12, 19 on 13
    *) echo "usage: install-deps.sh [build|test|package|fuzz]" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "install-deps.sh: run it as root (or install sudo) to install: ${missing[*]}" >&2; exit 1; }
    sudo=(sudo)
fi
"${sudo[@]}" apt-get update -q
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"

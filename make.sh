#!/bin/sh
# make, on a machine that may not have it yet (a minimal Debian has neither make nor sudo): installs it
# first, as root or through sudo, then runs it with the arguments given, e.g. ./make.sh test
set -e
cd "$(dirname "$0")"
if ! command -v make >/dev/null 2>&1; then
    echo "Installing make"
    if [ "$(id -u)" -eq 0 ]; then
        sudo=
    elif command -v sudo >/dev/null 2>&1; then
        sudo=sudo
    else
        echo "make.sh: make is missing; run this as root (or install sudo) to install it" >&2
        exit 1
    fi
    $sudo apt-get update -q
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends make
fi
exec make "$@"

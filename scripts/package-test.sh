#!/usr/bin/env bash
# Proof of the package: installs build/pellomar-brevanta-lite_*.deb with apt-get in a fresh minimal
# Debian 12 root and, as an ordinary user there, asks for the version, runs a backup as the very first
# start, and starts the window once under Xvfb: the first start after installation (startup wizard,
# tutorial and tips closed with Escape), the sample orders loaded. The data must be in the user's
# folder and nothing written under /usr. Usage: package-test.sh [BUILD_DIR]   (as root: debootstrap)
set -eu
build=${1:-build}
deb=$(ls -t "$build"/pellomar-brevanta-lite_*_amd64.deb 2>/dev/null | head -n1)
[ -n "$deb" ] || { echo "no package in $build: run make package first" >&2; exit 1; }
root=/tmp/pkg-root
base=/tmp/pkg-root-base # the untouched debootstrap result, kept between runs
mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n1)
mirror=${mirror:-http://deb.debian.org/debian}
fail() { echo "package-test FAILED: $*" >&2; exit 1; }

appstreamcli validate --no-net packaging/*.metainfo.xml >/dev/null || fail "metainfo does not validate"
desktop-file-validate packaging/*.desktop || fail "desktop file does not validate"

if [[ ! -x $base/usr/bin/apt-get ]]; then
    rm -rf "$base"
    echo "Making a minimal Debian 12 root in $base (debootstrap, a few minutes)"
    debootstrap --variant=minbase bookworm "$base" "$mirror" >/tmp/pkg-debootstrap.log 2>&1 ||
        fail "debootstrap (see /tmp/pkg-debootstrap.log)"
fi
umnt() { for m in dev/pts dev proc sys; do mountpoint -q "$root/$m" && umount -l "$root/$m"; done; true; }
trap umnt EXIT
umnt
rm -rf "$root"
cp -a "$base" "$root"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
for m in proc sys dev dev/pts; do mount --bind "/$m" "$root/$m"; done
cp "$deb" "$root/tmp/"
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }
as_user() { chroot --userspec="$uid:$uid" "$root" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/home/clerk \
                LANG=C.UTF-8 "$@"; }
# The same for a program started with &: it takes the place of its subshell, so $! is its own id.
as_user_exec() { exec chroot --userspec="$uid:$uid" "$root" /usr/bin/env -i PATH=/usr/bin:/bin \
                     HOME=/home/clerk LANG=C.UTF-8 "$@"; }

echo "Installing $(basename "$deb") with apt-get (Recommends left out: the Depends must suffice)"
in_root apt-get update -q >/dev/null
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    "/tmp/$(basename "$deb")" >/tmp/pkg-install.log 2>&1 || fail "apt-get install (see /tmp/pkg-install.log)"
# Test tools only, not the program's: a display without a screen and a way to press keys on it.
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends xvfb xdotool \
    >>/tmp/pkg-install.log 2>&1 || fail "installing xvfb (see /tmp/pkg-install.log)"
in_root useradd -m -U -s /bin/bash clerk
uid=$(in_root id -u clerk)
touch "$root/tmp/installed-stamp"
data=/home/clerk/.local/share/pellomar-brevanta-lite

version=$(as_user PellomarBrevantaLite --version)
[ "$version" = "Pellomar Brevanta Lite 2.1.0" ] || fail "--version said '$version'"
echo "ok: --version"

set +e
out=$(as_user PellomarBrevantaLite --backup /tmp/first.mdb 2>&1); code=$?
set -e
[ $code -eq 1 ] && [ "$out" = "no database at $data/PellomarBrevantaLite.mdb" ] ||
    fail "--backup on an empty first start: exit $code, '$out'"
echo "ok: --backup on an empty first start: exit 1, '$out'"

# An X server run by a user needs the socket folder made by root, as a desktop's login does.
install -d -m 1777 "$root/tmp/.X11-unix"
# Xvfb picks a free display (another may run on this machine) and writes its number.
rm -f /tmp/pkg-display
as_user_exec Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>/tmp/pkg-display >/tmp/pkg-xvfb.log 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; umnt' EXIT
for _ in $(seq 50); do [ -s /tmp/pkg-display ] && break; sleep 0.2; done
[ -s /tmp/pkg-display ] || fail "Xvfb did not start (see /tmp/pkg-xvfb.log)"
display=:$(head -n1 /tmp/pkg-display)
# The first start: every window titled "Pellomar Brevanta Lite: ..." (wizard, tutorial, tips) is
# closed with Escape as it appears; the program ends by itself once the orders are loaded.
as_user_exec env DISPLAY=$display PELLOMAR_QUIT_AFTER_LOAD=1 PELLOMAR_MESSAGES_TO_STDERR=1 \
    PellomarBrevantaLite >/tmp/pkg-run.log 2>&1 &
app=$!
closer() {
    while kill -0 $app 2>/dev/null; do
        for w in $(as_user env DISPLAY=$display xdotool search --onlyvisible --name "Pellomar Brevanta Lite: " 2>/dev/null); do
            as_user env DISPLAY=$display xdotool windowfocus --sync "$w" key --clearmodifiers Escape 2>/dev/null || true
        done
        sleep 1
    done
}
closer &
closing=$!
( sleep 120; kill $app 2>/dev/null ) &
guard=$!
set +e
wait $app; code=$?
set -e
kill $guard $closing 2>/dev/null || true
kill $xvfb 2>/dev/null || true
[ $code -eq 0 ] || { cat /tmp/pkg-run.log >&2; fail "the window start ended with $code"; }
grep -q "tree built" /tmp/pkg-run.log || { cat /tmp/pkg-run.log >&2; fail "the orders were not loaded"; }
# The one notice a first start gives on a machine without the contact manager is no failure.
if grep "^MESSAGE:" /tmp/pkg-run.log | grep -v "which does not appear to be installed on this computer" >&2; then
    fail "the start showed the messages above"
fi
echo "ok: the window start reached the loaded orders ($(grep -c '^FORM:' /tmp/pkg-run.log) start-up windows closed)"

as_user PellomarBrevantaLite --export /tmp/export >/dev/null || fail "--export after the first start"
grep -q "Rexmith Pty Ltd" "$root/tmp/export/customerorders_export.txt" || fail "no sample orders in the export"
echo "ok: the sample orders are in the database"
for f in PellomarBrevantaLite.ini PellomarBrevantaLite.mdb Style.plm Templates/Default.html; do
    [ -e "$root$data/$f" ] || fail "$data/$f is missing"
done
[ ! -e "$root$data/install.tmp" ] || fail "the installer's marker is still there"
[ "$(stat -c %u "$root$data/PellomarBrevantaLite.mdb")" = "$uid" ] || fail "the database is not the user's"
echo "ok: the data is in $data"
written=$(find "$root/usr" -newer "$root/tmp/installed-stamp" | sed "s|^$root||")
[ -z "$written" ] || fail "written under /usr: $written"
echo "ok: nothing written under /usr"
echo "package-test: the package installs on Debian 12 and starts as an ordinary user, its data in ~/.local/share"

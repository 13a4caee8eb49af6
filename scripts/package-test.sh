#!/usr/bin/env bash
# Proof of the package: lintian finds nothing to warn about, and apt-get installs
# build/pellomar-brevanta-lite_*.deb in a fresh minimal root of the Debian release it was built for,
# where, as an ordinary user, the script asks for the version, runs a backup as the very first start,
# and starts the window once under Xvfb: the first start after installation (startup wizard, tutorial
# and tips closed with Escape), the sample orders loaded. The data must be in the user's folder and
# nothing written under /usr.
# Usage: [PACKAGE_SUITE=bookworm|trixie] package-test.sh [BUILD_DIR]   (as root: debootstrap, chroot)
# Without PACKAGE_SUITE the package built here is proved on this machine's release. A PACKAGE_SUITE of
# another release first builds the package in a root of that release (/tmp/pkg-build-SUITE, kept between
# runs with its build), as its libraries are that release's.
set -eu
build=${1:-build}
src=$(cd "$(dirname "$0")/.." && pwd)
host_suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
suite=${PACKAGE_SUITE:-$host_suite}
[ -n "$suite" ] || suite=bookworm
root=/tmp/pkg-root-$suite
base=/tmp/pkg-root-base-$suite # the untouched debootstrap result, kept between runs
mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n1)
mirror=${mirror:-http://deb.debian.org/debian}
fail() { echo "package-test FAILED: $*" >&2; exit 1; }
mounted=()
umnt() { for r in "${mounted[@]}"; do for m in dev/pts dev proc sys; do mountpoint -q "$r/$m" && umount -l "$r/$m"; done; done; true; }
mnt() { for m in proc sys dev dev/pts; do mountpoint -q "$1/$m" || mount --bind "/$m" "$1/$m"; done; mounted+=("$1"); }
trap umnt EXIT
# A minimal root of the suite in $1 (debootstrap, a few minutes), its apt sources those of the suite.
bootstrap() {
    [[ -x $1/usr/bin/apt-get ]] && return 0
    rm -rf "$1"
    echo "Making a minimal Debian $suite root in $1 (debootstrap, a few minutes)"
    debootstrap --variant=minbase "$suite" "$1" "$mirror" >/tmp/pkg-debootstrap.log 2>&1 ||
        fail "debootstrap (see /tmp/pkg-debootstrap.log)"
    cp /etc/resolv.conf "$1/etc/resolv.conf" 2>/dev/null || true
}

[ -f "$build/packaging/com.tovrik.PellomarBrevantaLite.metainfo.xml" ] || fail "no metainfo in $build: run make package first"
appstreamcli validate --no-net "$build"/packaging/*.metainfo.xml >/dev/null || fail "metainfo does not validate"
desktop-file-validate packaging/*.desktop || fail "desktop file does not validate"

if [ "$suite" = "$host_suite" ]; then
    deb=$(ls -t "$build"/pellomar-brevanta-lite_*_amd64.deb 2>/dev/null | head -n1)
    [ -n "$deb" ] || fail "no package in $build: run make package first"
    lint=(lintian "$deb")
else
    broot=/tmp/pkg-build-$suite
    bootstrap "$broot"
    mnt "$broot"
    echo "Building the package on Debian $suite in $broot"
    # The working tree as it is (tracked and new files), the root's own build folder kept.
    mkdir -p "$broot/srv/pellomar"
    find "$broot/srv/pellomar" -mindepth 1 -maxdepth 1 ! -name build -exec rm -rf {} +
    (cd "$src" && git ls-files -z --cached --others --exclude-standard | tar --null --no-recursion -T - -cf -) |
        tar -C "$broot/srv/pellomar" -xf -
    chroot "$broot" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 /bin/bash -c \
        'cd /srv/pellomar && ./scripts/install-deps.sh package && rm -f build/*.deb &&
         cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
         cmake --build build -j "$(nproc)" --target PellomarBrevantaLite manpage && cd build && cpack -G DEB' \
        >/tmp/pkg-build-$suite.log 2>&1 || fail "building the package on $suite (see /tmp/pkg-build-$suite.log)"
    deb=$(ls "$broot"/srv/pellomar/build/pellomar-brevanta-lite_*_amd64.deb | head -n1)
    cp "$deb" "$build/"
    deb=$build/$(basename "$deb")
    lint=(chroot "$broot" lintian "/srv/pellomar/build/$(basename "$deb")")
fi

echo "lintian $(basename "$deb")"
"${lint[@]}" --fail-on error,warning || fail "lintian tags above"
echo "ok: lintian finds no error or warning"

bootstrap "$base"
umnt
rm -rf "$root"
cp -a "$base" "$root"
mnt "$root"
cp "$deb" "$root/tmp/"
release=$(. "$root/etc/os-release" && echo "$VERSION_ID")
echo "Package $(basename "$deb"): $(dpkg-deb -f "$deb" Depends)"
version=$(dpkg-deb -f "$deb" Version)
[[ $version == *~deb$release ]] || fail "the package's version $version is not that of Debian $release"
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
for f in copyright changelog.gz changelog.Debian.gz; do
    [ -s "$root/usr/share/doc/pellomar-brevanta-lite/$f" ] || fail "/usr/share/doc/pellomar-brevanta-lite/$f is missing"
done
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
[ ! -e "$root$data/test.ini" ] || fail "the start's write test left test.ini behind"
[ "$(stat -c %u "$root$data/PellomarBrevantaLite.mdb")" = "$uid" ] || fail "the database is not the user's"
echo "ok: the data is in $data"
written=$(find "$root/usr" -newer "$root/tmp/installed-stamp" | sed "s|^$root||")
[ -z "$written" ] || fail "written under /usr: $written"
echo "ok: nothing written under /usr"
echo "package-test: $(basename "$deb") installs on Debian $release ($suite) and starts as an ordinary user, its data in ~/.local/share"

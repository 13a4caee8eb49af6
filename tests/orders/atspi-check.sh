#!/usr/bin/env bash
# The program under Xvfb on a private session bus with the accessibility bus, read by atspi_check.py.
# Usage: atspi-check.sh PROGRAM_BINARY STYLE_FILE
set -u
binary=$1
style=$2
here=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d)
/usr/bin/python3 -c "import pyatspi" 2>/dev/null || { echo "python3-pyatspi is not installed"; exit 77; }
trap 'kill $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"' EXIT
cp "$style" "$dir/Style.plm"
printf '[Preferences]\r\nShowTutorial=0\r\nShowTips=0\r\nRegisterAct=0\r\nFirstRun=0\r\n[Registration]\r\nName=Ann Reader\r\nCompany=Keyboard Works\r\n' > "$dir/PellomarBrevantaLite.ini"
: > "$dir/install.tmp"
display=:$((100 + RANDOM % 800))
Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display PELLOMAR_PROGRAM_DIR=$dir QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
    QT_ACCESSIBILITY=1 NO_AT_BRIDGE=0
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
dbus-run-session -- bash -c '
    /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
    launcher=$!
    for _ in $(seq 100); do
        dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus org.a11y.Bus.GetAddress \
            >/dev/null 2>&1 && break
        sleep 0.1
    done
    "$0" >/dev/null 2>&1 &
    app=$!
    /usr/bin/python3 "$1"
    rc=$?
    kill $app $launcher 2>/dev/null
    wait 2>/dev/null
    exit $rc' "$binary" "$here/atspi_check.py"

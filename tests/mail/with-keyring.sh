#!/bin/sh
# Runs a test inside a private D-Bus session with an unlocked Secret Service (gnome-keyring). The
# keyring's own output goes nowhere, so nothing of it holds the test's pipes after the session ends.
exec dbus-run-session -- sh -c '
    export HOME="$(mktemp -d)"; export XDG_DATA_HOME="$HOME/data"
    eval "export $(printf pw | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)"
    "$@"; rc=$?; rm -rf "$HOME"; exit $rc' sh "$@"

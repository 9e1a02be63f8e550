#!/usr/bin/env bash
# no_display_test.sh PROGRAM
# A window system that cannot be reached ends the window program with a
# message and status 1, not with the toolkit's abort.
set -uo pipefail
program=$1
output=$(env -u WAYLAND_DISPLAY DISPLAY=:87 QT_QPA_PLATFORM=xcb timeout 20 "$program" 2>&1)
status=$?
if [ "$status" -ne 1 ]; then
    echo "exit status $status, expected 1"
    echo "$output"
    exit 1
fi
if ! grep -q "the window system could not be reached (DISPLAY=:87" <<<"$output"; then
    echo "no message about the window system:"
    echo "$output"
    exit 1
fi

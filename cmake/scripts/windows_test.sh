#!/bin/sh
# Runs a Windows test program under Wine for CTest. What it prints goes through a file, because a
# Wine process that it starts on the way (the desktop window, a debugger) would inherit CTest's pipe
# and keep it open, so that the test would not end.
output=$(mktemp) || exit 1
wine "$@" >"$output" 2>&1 </dev/null
code=$?
cat "$output"
rm -f "$output"
exit $code

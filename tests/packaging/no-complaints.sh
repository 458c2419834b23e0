#!/usr/bin/env bash
# no-complaints.sh COMMAND [ARG...]
# Runs a checker that reports warnings without failing, and fails when it says anything.
set -euo pipefail

status=0
output=$("$@" 2>&1) || status=$?
if ((status != 0)) || [[ -n "$output" ]]; then
    echo "$* (exit $status):" >&2
    echo "$output" >&2
    exit 1
fi
echo "$1: no complaints"

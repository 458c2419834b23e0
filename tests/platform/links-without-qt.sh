#!/bin/sh
# links-without-qt.sh PROGRAM: fails when PROGRAM needs a Qt library, directly or through
# another library.
set -eu
needed=$(ldd "$1") || { echo "ldd failed on $1"; exit 1; }
if printf '%s\n' "$needed" | grep -i 'libQt'; then
    echo "$1 needs Qt"
    exit 1
fi
echo "$1 needs no Qt library"

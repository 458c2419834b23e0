#!/usr/bin/env bash
# check-versions.sh SCRIPT.rc OUT-DIR APP-ID PROJECT-VERSION
# The version block of the resource script is the one source of the version: its four
# fields must agree with each other, and the project, the desktop entry, the metadata, the
# manual page and the package must all carry the same version.
set -euo pipefail

rc=$1
out=$2
id=$3
project=$4
root=$out/root
failures=0

# "1,0,0,1" or "1, 0, 0, 1" as "1.0.0.1".
dotted() { tr -d ' \r' | tr ',' '.'; }

rc_statement() { sed -nE "s/^[[:space:]]*$1[[:space:]]+([0-9, ]+)\r?$/\1/p" "$rc" | dotted; }
rc_string() { sed -nE "s/.*VALUE[[:space:]]+\"$1\",[[:space:]]*\"([0-9, ]+)(\\\\0)?\".*/\1/p" "$rc" | dotted; }

expect() {
    local what=$1 actual=$2
    if [[ "$actual" == "$version" ]]; then
        echo "ok: $what $actual"
    else
        echo "FAIL: $what is '$actual', the version block says '$version'" >&2
        failures=$((failures + 1))
    fi
}

version=$(rc_statement FILEVERSION)
if [[ ! "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$ ]]; then
    echo "FAIL: no four-part FILEVERSION in $rc (found '$version')" >&2
    exit 1
fi

expect "PRODUCTVERSION" "$(rc_statement PRODUCTVERSION)"
expect "\"FileVersion\"" "$(rc_string FileVersion)"
expect "\"ProductVersion\"" "$(rc_string ProductVersion)"
expect "project version" "$project"
expect "desktop entry" "$(sed -n 's/^X-Korvander-Version=//p' "$root/usr/share/applications/$id.desktop")"
expect "metadata release" "$(sed -nE 's/.*<release version="([^"]*)".*/\1/p' "$root/usr/share/metainfo/$id.metainfo.xml" | head -n 1)"
expect "manual page" "$(zcat "$root/usr/share/man/man1/Korvander.1.gz" | sed -nE 's/^\.TH .*"Korvander ([^"]*)".*/\1/p')"
expect "package" "$(dpkg-deb -f "$out"/*.deb Version)"

if ((failures > 0)); then
    exit 1
fi

#!/usr/bin/env bash
# lint-manual.sh PAGE.gz
# The installed manual page renders without a single groff warning and has the sections a
# reader looks for, with the settings file and the environment it documents.
set -euo pipefail

page=$1
warnings=$(zcat "$page" | groff -man -ww -z -Tutf8 2>&1) || true
if [[ -n "$warnings" ]]; then
    echo "FAIL: groff warns about $page:" >&2
    echo "$warnings" >&2
    exit 1
fi
# Wide lines, no hyphenation and single spaces, so that phrases are found whole.
text=$(zcat "$page" | groff -man -Tascii -P-c -P-b -P-u -rLL=1000n -rHY=0 2>/dev/null | tr -s " ")
missing=0
for wanted in NAME SYNOPSIS DESCRIPTION FILES ENVIRONMENT "EXIT STATUS" "SEE ALSO" \
    MySqlSettings.txt MYSQL_UNIX_PORT "-u root shutdown" "mariadbd(8)" "mysqladmin(1)"; do
    if ! grep -qF -- "$wanted" <<<"$text"; then
        echo "FAIL: the manual page does not mention \"$wanted\"" >&2
        missing=$((missing + 1))
    fi
done
((missing == 0))
echo "the manual page renders cleanly and has every section"

#!/usr/bin/env bash
# check-screenshot.sh METAINFO SOURCE-DIR
# The metadata's screenshot is one the project keeps (packaging/take-screenshot.sh makes
# it): its address names a PNG file of this tree, as wide as software centres want.
set -euo pipefail

metainfo=$1
source_dir=$2
url=$(sed -nE 's|.*<image>(.*)</image>.*|\1|p' "$metainfo" | head -n 1)
path=${url#*/main/}
if [[ -z "$url" || "$path" == "$url" ]]; then
    echo "FAIL: the screenshot address '$url' names no file of the main branch" >&2
    exit 1
fi
kind=$(file -b "$source_dir/$path" 2>/dev/null || true)
if [[ ! "$kind" =~ ^PNG\ image\ data,\ ([0-9]+)\ x\ ([0-9]+) ]]; then
    echo "FAIL: $path is not a PNG file of this tree ($kind)" >&2
    exit 1
fi
if ((BASH_REMATCH[1] < 620)); then
    echo "FAIL: $path is ${BASH_REMATCH[1]} pixels wide; software centres want 620 or more" >&2
    exit 1
fi
echo "the screenshot $path is a ${BASH_REMATCH[1]} x ${BASH_REMATCH[2]} PNG"

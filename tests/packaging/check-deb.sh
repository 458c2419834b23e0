#!/usr/bin/env bash
# check-deb.sh OUT-DIR APP-ID
# The unpacked package (see build-deb.sh) holds exactly the files a user needs, at the
# places Debian looks for them, and names every package those files need at run time.
set -euo pipefail

out=$1
id=$2
root=$out/root
deb=$(echo "$out"/*.deb)
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

expected_files() {
    cat <<LIST
usr/bin/Korvander 755
usr/share/applications/$id.desktop 644
usr/share/doc/korvander/copyright 644
usr/share/icons/hicolor/16x16/apps/$id.png 644
usr/share/icons/hicolor/32x32/apps/$id.png 644
usr/share/icons/hicolor/scalable/apps/$id.svg 644
usr/share/man/man1/Korvander.1.gz 644
usr/share/metainfo/$id.metainfo.xml 644
LIST
}

check_files() {
    local actual
    actual=$(cd "$root" && find . -type f -printf '%P %m\n' | sort)
    if [[ "$actual" != "$(expected_files | sort)" ]]; then
        fail "the package's files differ from the expected list:"
        diff <(expected_files | sort) <(echo "$actual") >&2 || true
    fi
}

check_binary() {
    local binary=$root/usr/bin/Korvander
    if readelf -d "$binary" | grep -Eq 'RPATH|RUNPATH'; then
        fail "the installed program keeps a library search path: $(readelf -d "$binary" | grep -E 'RPATH|RUNPATH')"
    fi
    if readelf -S "$binary" | grep -q '\.debug_info'; then
        fail "the installed program is not stripped"
    fi
}

# The packages named in Depends, one a line, without versions; alternatives count too.
depends=$(dpkg-deb -f "$deb" Depends | tr ',|' '\n\n' | sed -E 's/\(.*\)//; s/[[:space:]]//g' |
    grep -v '^$' || true)

check_depends() {
    local wanted
    for wanted in libqt6widgets6 libqt6gui6 libqt6core6 libmariadb3 qt6-qpa-plugins; do
        grep -qx "$wanted" <<<"$depends" || fail "Depends does not name $wanted: $(dpkg-deb -f "$deb" Depends)"
    done
    local package known
    # shellcheck disable=SC2086 # one name a word
    known=$(apt-cache policy $depends 2>/dev/null | sed -n 's/^\([^ ].*\):$/\1/p')
    for package in $depends; do
        grep -qx "$package" <<<"$known" || fail "Depends names $package, which Debian does not know"
    done
}

# Every library the program links comes from a package that Depends names, so that the
# package brings all of them onto a machine that has none.
check_libraries() {
    local library path owner
    for library in $(readelf -d "$root/usr/bin/Korvander" | sed -nE 's/.*\(NEEDED\).*\[(.*)\]/\1/p'); do
        # awk reads to the end: leaving early would end ldconfig by SIGPIPE now and then, and
        # pipefail would end this script without a word.
        path=$(ldconfig -p | awk -v lib="$library" '$1 == lib && !found { print $NF; found = 1 }')
        if [[ -z "$path" ]]; then
            fail "$library, which the program links, is not on this machine"
            continue
        fi
        owner=$(dpkg -S "$(readlink -f "$path")" 2>/dev/null | head -n 1 | cut -d: -f1 || true)
        [[ -n "$owner" ]] || owner=$(dpkg -S "$path" 2>/dev/null | head -n 1 | cut -d: -f1 || true)
        if [[ -z "$owner" ]]; then
            fail "no package owns $path ($library)"
        elif ! grep -qx "$owner" <<<"$depends"; then
            fail "$library comes from $owner, which Depends does not name"
        fi
    done
}

check_control() {
    [[ "$(dpkg-deb -f "$deb" Package)" == korvander ]] || fail "the package is not called korvander"
    [[ "$(dpkg-deb -f "$deb" Architecture)" == "$(dpkg --print-architecture)" ]] ||
        fail "architecture $(dpkg-deb -f "$deb" Architecture) is not this machine's"
    if [[ -e "$out/control/postinst" || -e "$out/control/prerm" ]]; then
        fail "the package has maintainer scripts; Debian's triggers refresh menus and icons"
    fi
}

check_files
check_binary
check_depends
check_libraries
check_control
if ((failures > 0)); then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "package contents, program and dependencies as expected"

#!/bin/bash
# Each manual page renders without warnings and names every option and every
# environment variable that the program's --help names, so an option added to
# a program without a page entry fails here. Then the install step puts the
# five programs and their pages under a prefix, DESTDIR in front of it.
#   man_pages.sh BIN_DIR MAN_DIR BUILD_DIR CMAKE
set -u
bin=$1 man=$2 build=$3 cmake=$4
fail=0
bad() { echo "FAIL: $*"; fail=1; }

for p in usmc namesort numsort cmmdump usml; do
    page=$man/$p.1
    warn=$(groff -k -Tutf8 -man -ww -z "$page" 2>&1)
    [ -z "$warn" ] || bad "$p.1: groff warns: $warn"
    text=$(MANWIDTH=2000 LC_ALL=C.UTF-8 man -l "$page" 2>&1) || bad "$p.1 does not render"
    # groff's hyphens and minus signs read as "-".
    text=$(printf '%s\n' "$text" | sed 's/\xe2\x80\x90/-/g; s/\xe2\x88\x92/-/g')
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" "SEE ALSO"; do
        grep -q "^$section\$" <<<"$text" || bad "$p.1 has no $section section"
    done
    help=$("$bin/$p" --help) || bad "$p --help fails"
    opts=$(grep -oE '(^|[^A-Za-z0-9_-])--?[A-Za-z][A-Za-z-]*' <<<"$help" | sed 's/^[^-]*//' | sort -u)
    envs=$(grep -oE '\b(USMC_[A-Z_]+|SOURCE_DATE_EPOCH)\b' <<<"$help" | sort -u)
    [ -n "$opts" ] || bad "$p --help names no option"
    for w in $opts $envs; do
        grep -qE "(^|[^A-Za-z0-9_-])$w([^A-Za-z0-9_-]|\$)" <<<"$text" || bad "$p.1 does not name $w"
    done
    v=$("$bin/$p" --version) || bad "$p --version fails"
    [[ $v =~ ^$p\ [0-9] ]] || bad "$p --version prints '$v'"
done

# The page of the language: it renders without warnings, has its sections,
# and usmc(1) points to it. Its commands and errors are checked against the
# compiler's tables by tests/monitor/manpage_test.cpp.
page=$man/usm.7
warn=$(groff -k -Tutf8 -man -ww -z "$page" 2>&1)
[ -z "$warn" ] || bad "usm.7: groff warns: $warn"
text=$(MANWIDTH=2000 LC_ALL=C.UTF-8 man -l "$page" 2>&1) || bad "usm.7 does not render"
for section in NAME DESCRIPTION OPERANDS COMMANDS PREPROCESSOR "EQVIP AND PROTOTYPES" LIMITS ERRORS "SEE ALSO"; do
    grep -q "^$section\$" <<<"$text" || bad "usm.7 has no $section section"
done
grep -q 'usm(7)' <<<"$(MANWIDTH=2000 man -l "$man/usmc.1" 2>&1)" || bad "usmc.1 does not name usm(7)"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
DESTDIR=$tmp/stage "$cmake" --install "$build" --prefix /opt/usmc >/dev/null || bad "cmake --install fails"
root=$tmp/stage/opt/usmc
for p in usmc namesort numsort cmmdump usml; do
    [ -x "$root/bin/$p" ] || bad "$p is not installed in bin/"
    [ -f "$root/share/man/man1/$p.1" ] || bad "$p.1 is not installed in share/man/man1/"
    cmp -s "$root/share/man/man1/$p.1" "$man/$p.1" || bad "installed $p.1 differs"
done
[ -f "$root/share/man/man7/usm.7" ] || bad "usm.7 is not installed in share/man/man7/"
cmp -s "$root/share/man/man7/usm.7" "$man/usm.7" || bad "installed usm.7 differs"
"$root/bin/usmc" --help | grep -q '^usage: usmc' || bad "installed usmc --help"
MANWIDTH=80 man -l "$root/share/man/man1/usmc.1" | grep -q '^NAME' || bad "installed usmc.1 does not render"
[ -z "$(ls -A "$tmp/stage" | grep -v '^opt$')" ] || bad "install writes outside the prefix"
exit $fail

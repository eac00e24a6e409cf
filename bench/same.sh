#!/usr/bin/env bash
# Checks that two builds of usmc write the same bytes: both compile the same
# generated project under a frozen clock, in several configurations, and
# every file of the two trees, the screen, standard error and the exit status
# must be equal. Used before and after a change made for speed.
#   bash bench/same.sh OLD_BIN_DIR NEW_BIN_DIR [ITEMS FILES LINES]
# OLD_BIN_DIR and NEW_BIN_DIR hold usmc, bench_gen and namesort (build/bin).
set -euo pipefail

old=$(cd "$1" && pwd)
new=$(cd "$2" && pwd)
items=${3:-3}
files=${4:-150}
lines=${5:-200}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$new/bench_gen" "$work/src" "$items" "$files" "$lines"
"$new/namesort" "$work/src/base.raw" "$work/src/d/BASE/BASA.TRM" > /dev/null < /dev/null

# variant NAME KEYS CONFIG_EDIT [USMC OPTIONS]: the config.trm of the
# generated project changed by a sed script, KEYS given on standard input.
status=0
variant() {
    local name=$1 keys=$2 edit=$3
    shift 3
    for side in old new; do
        local bin=$old
        [ $side = new ] && bin=$new
        local t=$work/$name.$side
        cp -a "$work/src" "$t"
        sed -i "$edit" "$t/config.trm"
        (cd "$t" && printf "$keys" | USMC_DRIVE_D="$t/d" USMC_TICKS=0 SOURCE_DATE_EPOCH=1700000000 \
            "$bin/usmc" "$@" > "$work/$name.$side.out" 2> "$work/$name.$side.err"; echo $? > "$work/$name.$side.rc") || true
    done
    local bad=0
    diff -r "$work/$name.old" "$work/$name.new" > "$work/$name.diff" || bad=1
    for f in out err rc; do cmp -s "$work/$name.old.$f" "$work/$name.new.$f" || { echo "$name: $f differs"; bad=1; }; done
    if [ $bad = 1 ]; then
        echo "$name: DIFFERENT"
        head -20 "$work/$name.diff"
        status=1
    else
        echo "$name: same ($(find "$work/$name.new" -type f | wc -l) files, exit $(cat "$work/$name.new.rc"))"
    fi
    rm -rf "$work/$name.old" "$work/$name.new"
}

variant sorted "" 's/^EQVIP/EQVIP/'
variant scanned "" '/^SORT/d'
variant listed '\r' '$a LIST'
variant cmm-s2 "" '$a CMND=CMM\r\nS2'
variant diagnostics "" 's/^EQVIP/EQVIP/' --diagnostics
exit $status

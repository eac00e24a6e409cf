#!/bin/bash
# The samples of README that show what a program prints are what the
# programs print: each is run as README shows it and compared, line by
# line, with the block README gives.
#   readme_samples.sh SOURCE_DIR BIN_DIR
set -u
src=$1
bin=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fails=0
passes=0

# The fenced block that follows the line "$ COMMAND" in README, without it.
block_after() {
    awk -v cmd="\$ $1" '$0 == cmd { on = 1; next } on && /^```/ { exit } on { print }' "$src/README.md"
}

check() {
    local what=$1 want=$2 got=$3
    if [ -n "$want" ] && [ "$want" = "$got" ]; then
        passes=$((passes + 1))
        echo "ok   $what"
    else
        fails=$((fails + 1))
        echo "FAIL $what"
        diff <(printf '%s\n' "$want") <(printf '%s\n' "$got") | head -20
    fi
}

# The cmmdump sample: the valve cycle after make demo, from the top of the tree.
mkdir -p "$tmp/build"
ln -s "$bin" "$tmp/build/bin"
bash "$src/examples/demo.sh" "$tmp/build" >/dev/null 2>&1 || { echo "FAIL: demo.sh fails"; exit 1; }
cmd='build/bin/cmmdump build/demo/d/CMM/LINE1/VALVE.cmm'
check "cmmdump of VALVE.cmm" "$(block_after "$cmd")" "$(cd "$tmp" && $cmd 2>&1)"

# The two usage errors, and that they leave nothing behind.
mkdir -p "$tmp/empty"
want=$(awk '/^usmc: unknown option/ { print; getline; print; exit }' "$src/README.md")
got=$(cd "$tmp/empty" && { "$bin/usmc" -x; "$bin/usmc" -E a b; } 2>&1 </dev/null)
check "the usage errors of usmc" "$want" "$got"
left=$(ls -A "$tmp/empty")
check "a usage error creates nothing" "nothing" "${left:-nothing}"

echo "$passes passed, $fails failed"
[ "$fails" -eq 0 ]

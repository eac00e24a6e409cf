#!/bin/bash
# Compiles the example project with usmc and shows what it made.
#   bash examples/demo.sh BUILD_DIR
# The project is copied to BUILD_DIR/demo first, so the source tree stays
# clean. Drive D: of the run is its d/ directory. usmc reads no keys here:
# the configuration sets EQVIP and no LIST, and standard input is empty.
set -euo pipefail

build=${1:?usage: demo.sh BUILD_DIR}
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$build" && pwd)
bin=$build/bin
demo=$build/demo

[ -x "$bin/usmc" ] || { echo "demo.sh: $bin/usmc is not built" >&2; exit 1; }
rm -rf "$demo"
mkdir -p "$demo"
cp -R "$here/project/." "$demo/"
stamp=$build/demo.stamp
touch "$stamp"
cd "$demo"
export USMC_DRIVE_D="$demo/d"
show() { iconv -f CP866 -t UTF-8 "$1" | tr -d '\r'; }

echo "== namesort: the two bases, from the text files in bases/"
mkdir -p d/BASE
"$bin/namesort" bases/params.txt 'D:\BASE\BASA.TRM'
"$bin/namesort" bases/mnemonics.txt 'D:\BASE\BASA.MNM'
echo
show d/BASE/BASA.TRM

echo
echo "== usmc in $demo (drive D: is $demo/d)"
status=0
"$bin/usmc" </dev/null || status=$?
echo "(exit status $status: the BROKEN sources have errors on purpose)"

echo
echo "== run log trmp.itg"
show trmp.itg

echo
echo "== D:\\CMM\\LINE1\\MAIN.cmm and .cmn, read with cmmdump"
"$bin/cmmdump" d/CMM/LINE1/MAIN.cmm d/CMM/LINE1/MAIN.cmn

for lst in SYNTAX RANGE NOMACRO; do
    echo
    case $lst in
    SYNTAX) echo "== error listing D:\\USM\\BROKENusm\\SYNTAX.LST (statement errors)";;
    RANGE) echo "== monitor-program listing D:\\USM\\BROKENusm\\RANGE.LST (conversion errors)";;
    NOMACRO) echo "== preprocessing-error listing D:\\USM\\BROKENusm\\NOMACRO.LST (SOURCE2 is on)";;
    esac
    show "d/USM/BROKENusm/$lst.LST"
done

echo
echo "== what the preprocessor made of MAIN.USM (usmc -E)"
"$bin/usmc" -E 'D:\USM\LINE1usm\MAIN.USM' </dev/null 2>/dev/null

echo
echo "== files made"
find . -newer "$stamp" -type f | sort | xargs ls -l

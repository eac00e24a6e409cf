#!/bin/bash
# Compiles the bundled example project with usmc and shows what it made.
#   bash examples/demo.sh BUILD_DIR
# The project is copied to BUILD_DIR/demo first, so the source tree stays
# clean; drive D: of the run is its d/ directory. usmc reads no keys here:
# the configuration sets EQVIP and no LIST, and standard input is empty.
set -euo pipefail

build=${1:?usage: demo.sh BUILD_DIR}
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$build" && pwd)
usmc=$build/bin/usmc
demo=$build/demo

[ -x "$usmc" ] || { echo "demo.sh: $usmc is not built" >&2; exit 1; }
rm -rf "$demo"
mkdir -p "$demo"
cp -R "$here/project/." "$demo/"
cd "$demo"

echo "== usmc in $demo (drive D: is $demo/d)"
USMC_DRIVE_D="$demo/d" "$usmc" </dev/null

echo
echo "== run log trmp.itg (code page 866, shown as UTF-8)"
iconv -f CP866 -t UTF-8 trmp.itg | tr -d '\r'

echo
echo "== what the preprocessor made of MAIN.USM (usmc -E)"
USMC_DRIVE_D="$demo/d" "$usmc" -E 'D:\USM\LINE1usm\MAIN.USM' </dev/null 2>/dev/null

echo
echo "== files made under D:\\CMM"
if [ -n "$(find d/CMM -type f 2>/dev/null)" ]; then
    find d/CMM -type f | sort | xargs ls -l
else
    find d/CMM | sort
    echo "(no command files or listings yet)"
fi

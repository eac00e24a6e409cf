#!/usr/bin/env bash
# The layer check of the build (cmake/layers.cmake) on the source tree, and
# on small trees made here, each with one fault it must name.
#   bash layers_test.sh SOURCE_DIR CMAKE
set -uo pipefail
src=$1
cmake=$2
check=$src/cmake/layers.cmake
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# The source tree holds its layers.
if ! out=$("$cmake" -DROOT="$src" -P "$check" 2>&1); then
    fail "the source tree: $out"
fi

# tree NAME: an empty tree of the layered folders in $work/NAME.
tree() {
    local t=$work/$1
    mkdir -p "$t"/{common,platform,tools,lsp}
    mkdir -p "$t"/compiler/{lang,run,preprocessor,parser,monitor,convert,listing,driver}
    echo "$t"
}

# expect NAME WORDS...: the check fails on tree NAME and its message holds
# every one of WORDS.
expect() {
    local name=$1
    shift
    local out
    if out=$("$cmake" -DROOT="$work/$name" -P "$check" 2>&1); then
        fail "$name: the check passed"
        return
    fi
    for w in "$@"; do
        grep -qF -- "$w" <<<"$out" || fail "$name: no \"$w\" in: $out"
    done
}

# A sound tree passes: stages include the folders beneath them.
t=$(tree sound)
echo '#include "compiler/lang/cmdtable.h"' >"$t/compiler/monitor/genmnt.cpp"
echo '#include "common/str.h"' >"$t/compiler/lang/cmdtable.h"
echo '#include "compiler/monitor/genmnt.h"' >"$t/compiler/listing/lst.cpp"
echo '#include "platform/dos.h"' >"$t/compiler/driver/run.cpp"
"$cmake" -DROOT="$t" -P "$check" >/dev/null 2>&1 || fail "sound: a sound tree fails the check"

# common/ includes from the platform above it.
t=$(tree up_from_common)
echo '#include "platform/dos.h"' >"$t/common/str.h"
expect up_from_common 'common/str.h: includes "platform/dos.h"' 'may include only its own files and those of: nothing'

# The parser includes the monitor, a later stage.
t=$(tree later_stage)
printf '#include "common/str.h"\n#include "compiler/monitor/names.h"\n' >"$t/compiler/parser/eqvip.cpp"
expect later_stage 'compiler/parser/eqvip.cpp: includes "compiler/monitor/names.h"'

# The sorters may not include the compiler's run state.
t=$(tree tool_into_run)
echo '#include "compiler/run/stats.h"' >"$t/tools/namesort.cpp"
expect tool_into_run 'tools/namesort.cpp: includes "compiler/run/stats.h"' 'compiler/lang'

# A circle of three files of one folder; the file beside it is left out.
t=$(tree circle)
echo '#include "compiler/preprocessor/b.h"' >"$t/compiler/preprocessor/a.cpp"
echo '#include "compiler/preprocessor/c.h"' >"$t/compiler/preprocessor/b.h"
echo '#include "compiler/preprocessor/a.h"' >"$t/compiler/preprocessor/c.cpp"
echo '#include "compiler/preprocessor/a.h"' >"$t/compiler/preprocessor/d.cpp"
expect circle 'compiler/preprocessor/a: part of a circle' 'compiler/preprocessor/b: part of a circle' \
    'compiler/preprocessor/c: part of a circle'
out=$("$cmake" -DROOT="$t" -P "$check" 2>&1)
grep -q 'preprocessor/d:' <<<"$out" && fail "circle: d, which only includes the circle, is named"

# An include without its folder.
t=$(tree bare)
echo '#include "str.h"' >"$t/common/values.h"
expect bare 'common/values.h: includes "str.h" without its folder'

[ "$failures" -eq 0 ] && echo "layers: all cases hold"
exit $((failures > 0))

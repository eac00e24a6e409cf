#!/bin/bash
# The vim recipe of README, as it stands there, run by vim with its default
# settings (no vimrc) on a project whose sources fail: the quickfix list holds
# one entry per diagnostic, at the file and line of each, and the run asks
# nothing. Skipped (status 77) when vim is not installed.
#   vim_quickfix.sh SOURCE_DIR BIN_DIR
set -u
src=$(cd "$1" && pwd) bin=$(cd "$2" && pwd)
vim=$(command -v vim || true)
if [ -z "$vim" ]; then
    echo "SKIP: vim is not installed (Debian vim-nox or vim; .ci/deps.sh installs it as root)"
    exit 77
fi
fail=0
bad() { echo "FAIL: $*"; fail=1; }

# The recipe: the :set lines of README's vim example.
recipe=$(sed -n '/^:set makeprg=/p; /^:set errorformat=/p' "$src/README.md")
[ "$(grep -c '^:set' <<<"$recipe")" = 2 ] || bad "README has no vim recipe of two :set lines: $recipe"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 1
mkdir -p d/_usm/line1usm
export USMC_DRIVE_D=$tmp/d USMC_TICKS=0 SOURCE_DATE_EPOCH=1700000000 PATH=$bin:$PATH
# LIST in the configuration: a run that waited would wait at its question.
printf 'LIST\r\npathcmm=d:\\_m\r\npathusm=d:\\_usm\r\n' >config.trm
# error 4 (no such command) on line 2 of A, on lines 1 and 3 of B; B's line 2 is good.
printf '; a\r\n        BOGUS\r\n        HALT\r\n' >d/_usm/line1usm/A.USM
printf '        NOPE\r\n        HALT\r\n        WHAT 1\r\n' >d/_usm/line1usm/B.USM
{
    printf '%s\n' "${recipe//:set/set}" | sed 's/^/silent /'
    echo "silent make!"
    echo "call writefile(map(getqflist(), {_, e -> bufname(e.bufnr) . ':' . e.lnum . ':' . e.nr . ':' . e.valid . ':' . e.text}), 'qf.txt')"
    echo "qa!"
} >run.vim
"$vim" -N -u NONE -i NONE -n -es -S run.vim </dev/null >vim.out 2>&1
[ -f qf.txt ] || { cat vim.out; bad "vim wrote no quickfix list"; exit 1; }
want="d/_usm/line1usm/A.USM:2:4:1:Неверная команда
d/_usm/line1usm/B.USM:1:4:1:Неверная команда
d/_usm/line1usm/B.USM:3:4:1:Неверная команда"
got=$(cat qf.txt)
[ "$got" = "$want" ] || bad "quickfix list:
$got
wanted:
$want"
# The run itself was the one of the recipe: it made its log and its listings.
grep -q '^LIST' trmp.itg || bad "the run of :make wrote no log"
exit $fail

#!/bin/bash
# A real client: neovim headless (vim.lsp.start_client) starts usml, opens a
# failing source of the example project (read as code page 866) and reads
# vim.diagnostic.get(). Skipped with a message where neovim is not there.
#   nvim_test.sh BIN_DIR EXAMPLE_PROJECT
set -u
bin=$(cd "$1" && pwd) example=$(cd "$2" && pwd)
if ! command -v nvim >/dev/null 2>&1; then
    echo "SKIP: neovim is not installed (apt-get install -y neovim); the neovim test of usml is skipped"
    echo "0 passed, 0 failed, 1 skipped"
    exit 0
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp -R "$example" "$tmp/plant"
cd "$tmp/plant"
export USMC_DRIVE_D=$PWD/d HOME=$tmp XDG_CONFIG_HOME=$tmp/config XDG_DATA_HOME=$tmp/data XDG_STATE_HOME=$tmp/state
mkdir -p d/BASE
"$bin/namesort" bases/params.txt 'D:\BASE\BASA.TRM' >/dev/null
cat >"$tmp/test.lua" <<LUA
vim.opt.fileencodings = "cp866"
vim.cmd("edit ++enc=cp866 ++ff=dos d/USM/BROKENusm/SYNTAX.USM")
local id = vim.lsp.start_client({ name = "usml", cmd = { "$bin/usml" }, root_dir = vim.fn.getcwd() })
vim.lsp.buf_attach_client(0, id)
vim.wait(10000, function() return #vim.diagnostic.get(0) >= 3 end, 50)
local out = {}
for _, d in ipairs(vim.diagnostic.get(0)) do
  -- the message's first line: the table's text (its cause follows on the next)
  local first = d.message:match("^[^\n]*")
  table.insert(out, string.format("%d %s %s", d.lnum + 1, tostring(d.code or (d.user_data and d.user_data.lsp and d.user_data.lsp.code)), first))
end
table.sort(out)
vim.fn.writefile(out, "$tmp/diags.txt")
vim.lsp.stop_client(id)
vim.cmd("qa!")
LUA
timeout 60 nvim --headless --clean -u NONE -c "luafile $tmp/test.lua" >/dev/null 2>&1
want=$'2 53 Отсутствует второй    операнд\n3 1 Недопустимый первый символ метки(цифра)\n4 4 Неверная команда'
got=$(cat "$tmp/diags.txt" 2>/dev/null)
if [ "$got" = "$want" ]; then
    echo "ok   neovim reads the three errors of SYNTAX.USM"
    echo "1 passed, 0 failed"
else
    echo "FAIL neovim diagnostics:"
    echo "$got"
    echo "0 passed, 1 failed"
    exit 1
fi

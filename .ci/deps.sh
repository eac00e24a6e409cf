#!/usr/bin/env bash
# Makes sure the Debian packages a step needs are there; installs the
# missing ones when running as root with apt-get, and names them otherwise.
#   bash .ci/deps.sh build   what building the programs needs (make, make demo)
#   bash .ci/deps.sh test    that, and what the tests need (make test, make fuzz)
#   bash .ci/deps.sh format  clang-format alone (make format)
set -eu
step=${1:-test}
need=()
want=()  # wanted but not needed: the tests that use them are skipped without them
if [ "$step" = format ]; then
  command -v clang-format >/dev/null 2>&1 || need+=(clang-format)
else
  command -v cmake >/dev/null 2>&1 || need+=(cmake)
  command -v g++ >/dev/null 2>&1 || need+=(g++)
  command -v make >/dev/null 2>&1 || need+=(make)
  # The language server reads and writes JSON with nlohmann/json.
  [ -f /usr/include/nlohmann/json.hpp ] || need+=(nlohmann-json3-dev)
  if [ "$step" = test ]; then
    [ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
    # The language server's protocol test is a script.
    [ -x /usr/bin/python3 ] || need+=(python3)
    # The manual-page test renders the pages.
    command -v groff >/dev/null 2>&1 || need+=(groff-base)
    command -v man >/dev/null 2>&1 || need+=(man-db)
    # The fuzz targets: clang and its libFuzzer and sanitizer runtimes.
    command -v clang++ >/dev/null 2>&1 || need+=(clang)
    compgen -G '/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a' >/dev/null || need+=(libclang-rt-14-dev)
    # The editors of two tests: vim (the quickfix recipe) and neovim (the
    # language server's client).
    command -v vim >/dev/null 2>&1 || want+=(vim-nox)
    command -v nvim >/dev/null 2>&1 || want+=(neovim)
  fi
fi
[ ${#need[@]} -eq 0 ] && [ ${#want[@]} -eq 0 ] && exit 0
if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
  echo "installing missing Debian packages: ${need[*]} ${want[*]}"
  apt-get update -qq
  [ ${#need[@]} -eq 0 ] || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" </dev/null
  for w in "${want[@]}"; do
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$w" </dev/null >/dev/null 2>&1 ||
      echo "could not install $w: the test that uses it is skipped" >&2
  done
elif [ ${#need[@]} -gt 0 ]; then
  echo "missing Debian packages: ${need[*]} (install them with: sudo apt-get install ${need[*]})" >&2
  exit 1
else
  echo "not installed: ${want[*]} (the tests that use them are skipped; sudo apt-get install ${want[*]})" >&2
fi

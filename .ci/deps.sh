#!/usr/bin/env bash
# Makes sure the Debian packages the build needs are there; installs the
# missing ones when running as root with apt-get, and names them otherwise.
set -eu
need=()
command -v cmake >/dev/null 2>&1 || need+=(cmake)
command -v g++ >/dev/null 2>&1 || need+=(g++)
command -v make >/dev/null 2>&1 || need+=(make)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
# The manual-page test renders the pages.
command -v groff >/dev/null 2>&1 || need+=(groff-base)
command -v man >/dev/null 2>&1 || need+=(man-db)
# The fuzz targets: clang and its libFuzzer and sanitizer runtimes.
command -v clang++ >/dev/null 2>&1 || need+=(clang)
compgen -G '/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a' >/dev/null || need+=(libclang-rt-14-dev)
# Wanted but not needed: the vim quickfix test runs vim headless and is
# skipped without it. Installed as root; otherwise only named.
want=()
command -v vim >/dev/null 2>&1 || want+=(vim-nox)
[ ${#need[@]} -eq 0 ] && [ ${#want[@]} -eq 0 ] && exit 0
if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
  echo "installing missing Debian packages: ${need[*]} ${want[*]}"
  apt-get update -qq
  [ ${#need[@]} -eq 0 ] || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" </dev/null
  if [ ${#want[@]} -gt 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${want[@]}" </dev/null ||
      echo "could not install ${want[*]}: the vim quickfix test is skipped" >&2
  fi
elif [ ${#need[@]} -gt 0 ]; then
  echo "missing Debian packages: ${need[*]} (install them with: sudo apt-get install ${need[*]})" >&2
  exit 1
else
  echo "not installed: ${want[*]} (the vim quickfix test is skipped; sudo apt-get install ${want[*]})" >&2
fi

#!/usr/bin/env bash
# Times namesort and numsort on a full parameter base (3449 lines) against
# sort(1) on the same file, and checks what the sorters wrote.
#   bash bench/run.sh BUILD_DIR
set -euo pipefail

build=${1:-build}
bin=$(cd "$build/bin" && pwd)
runs=${BENCH_RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# 3449 lines of 17 characters with CR LF: a name of 12 (a unique number in
# scrambled order, then one of 40 group codes), column 13, a 4-digit value.
awk 'BEGIN {
  srand(1)
  for (k = 1; k <= 3449; k++) {
    n = (k * 2083) % 3449 + 1
    printf "P%05dG%02d   %1d%04d\r\n", n, int(rand() * 40), k % 10, int(rand() * 9998)
  }
}' > basa.trm

# Best wall time of $runs runs, in milliseconds.
best_ms() {
  local best=-1 t0 t1 ms i
  for ((i = 0; i < runs; i++)); do
    t0=$(date +%s%N)
    "$@" > /dev/null < /dev/null
    t1=$(date +%s%N)
    ms=$(( (t1 - t0) / 1000000 ))
    if (( best < 0 || ms < best )); then best=$ms; fi
  done
  echo "$best"
}

t_name=$(best_ms "$bin/namesort" basa.trm byname.trm groups.trm)
t_num=$(best_ms "$bin/numsort" basa.trm bynum.trm groups2.trm)
t_sort=$(best_ms env LC_ALL=C sort -o bysort.trm basa.trm)
t_sortn=$(best_ms env LC_ALL=C sort -k1.14,1.17n -o bysortn.trm basa.trm)

status=0
size=$(wc -c < byname.trm)
if [[ $size -ne 65531 ]]; then echo "namesort: output of $size bytes, expected 65531"; status=1; fi
if ! cmp -s byname.trm bysort.trm; then echo "namesort: output not in byte order of the names"; status=1; fi
if ! cut -c14-17 bynum.trm | LC_ALL=C sort -c -n; then echo "numsort: values out of order"; status=1; fi
if ! cmp -s groups.trm groups2.trm; then echo "groups files of the two sorters differ"; status=1; fi

printf '%-34s %6s\n' "3449-line base" "ms"
printf '%-34s %6d\n' "namesort (with groups)" "$t_name"
printf '%-34s %6d\n' "numsort (with groups)" "$t_num"
printf '%-34s %6d\n' "sort (by name)" "$t_sort"
printf '%-34s %6d\n' "sort (by value)" "$t_sortn"
for t in "$t_name" "$t_num"; do
  if (( t >= 1000 )); then echo "a sorter took a second or more"; status=1; fi
done
exit $status

#!/usr/bin/env bash
# The whole-job benchmark (make bench): usmc over generated jobs (7500, 150
# and 2 sources) against an I/O floor program, and the two sorters against
# sort(1).
#   bash bench/run.sh BUILD_DIR
# Figures only: it fails when it cannot run, never because a figure is high.
#   BENCH_RUNS=N      runs per timing, the median is shown (default 5)
#   BENCH_KEEP=DIR    generate into DIR and keep it (default: a temporary
#                     directory, removed at the end)
set -euo pipefail

build=${1:-build}
bin=$(cd "$build/bin" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
runs=${BENCH_RUNS:-5}
for p in usmc usmc_counted namesort numsort bench_gen bench_floor bench_time; do
    [ -x "$bin/$p" ] || { echo "bench: $bin/$p is not built" >&2; exit 1; }
done
if [ -n "${BENCH_KEEP:-}" ]; then
    work=$BENCH_KEEP
    rm -rf "$work"
    mkdir -p "$work"
else
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
fi
work=$(cd "$work" && pwd)

# median_ms max_rss_kb exit_status of a command, $runs runs, setup between.
timed() { "$bin/bench_time" "$runs" "$@"; }

# A project: ITEMS directories of FILES sources of LINES lines, its base
# sorted by namesort.
project() {
    local dir=$1
    "$bin/bench_gen" "$dir" "$2" "$3" "$4"
    "$bin/namesort" "$dir/base.raw" "$dir/d/BASE/BASA.TRM" > /dev/null < /dev/null
}

echo "generating the projects in $work"
# Both jobs lie at paths of one length: what start-up allocates depends on
# the length of the current directory, not on the job.
project "$work/job50" 50 150 200
project "$work/job05" 5 150 200
project "$work/tree" 20 150 150
project "$work/tree10" 20 10 150
# The small jobs: one directory of 150 sources, one of 2 (start-up and end
# weigh more there). Their allocations are not counted, so their paths need
# not match the two above.
project "$work/one150" 1 150 200
project "$work/one002" 1 2 200

clean_outputs='rm -rf d/CMM trmp.itg; find d/USM -name "*.LST" -delete'

# --- usmc over a job and the I/O floor ---------------------------------------
# versus JOB_DIR prints: sources, files written, usmc median ms, its peak
# resident kB, its exit status, floor median ms, the floor's exit status.
versus() {
    local dir=$1 name
    name=$(basename "$dir")
    cd "$dir"
    export USMC_DRIVE_D=$dir/d
    find . -type f -printf '%P\n' | sort > "$work/$name.before.txt"
    "$bin/usmc" < /dev/null > /dev/null || true
    find . -type f -printf '%s %P\n' | sort -k2 > "$work/$name.after.txt"
    local sources written t rss st t_fl st_fl
    sources=$(find d/USM -path '*/LINE*' -name '*.USM' | wc -l)
    # The floor reads every file of the project (sources, macros, prototypes,
    # base, configuration, job) and writes, under its own root, every file
    # that usmc wrote (the run log included), with the same size.
    awk -v root="$dir" -v floor="$work/floor" '
        NR == FNR { old[$0] = 1; print "R " root "/" $0; next }
        !($2 in old) || $2 == "trmp.itg" {
            n = split($2, part, "/"); p = floor
            for (i = 1; i < n; i++) { p = p "/" part[i]; if (!(p in made)) { made[p] = 1; print "D " p } }
            print "W " $1 " " floor "/" $2
        }' "$work/$name.before.txt" "$work/$name.after.txt" > "$work/$name.floor.txt"
    written=$(grep -c '^W ' "$work/$name.floor.txt")
    read -r t rss st < <(timed "$clean_outputs" -- "$bin/usmc")
    read -r t_fl _ st_fl < <(timed "rm -rf $work/floor; mkdir $work/floor" -- "$bin/bench_floor" "$work/$name.floor.txt")
    echo "$sources $written $t $rss $st $t_fl $st_fl"
}
read -r sources written t_usmc rss_usmc st_usmc t_floor st_floor < <(versus "$work/job50")
read -r sources150 written150 t_usmc150 _ _ t_floor150 st_floor150 < <(versus "$work/one150")
read -r sources2 written2 t_usmc2 _ _ t_floor2 st_floor2 < <(versus "$work/one002")
for st in "$st_floor" "$st_floor150" "$st_floor2"; do
    [ "$st" = 0 ] || { echo "bench: the floor program failed" >&2; exit 1; }
done

# --- heap allocations: a 5-item and a 50-item job ---------------------------
allocs() {
    cd "$1"
    export USMC_DRIVE_D=$1/d
    eval "$clean_outputs"
    USMC_COUNT_NEW=$work/count.txt "$bin/usmc_counted" < /dev/null > /dev/null || true
    cat "$work/count.txt"
}
a5=$(allocs "$work/job05")
a50=$(allocs "$work/job50")

# --- system calls per source on the 20 x 150 and 20 x 10 trees --------------
# strace -c: calls and errors per system call, and the total.
syscalls() {
    cd "$1"
    export USMC_DRIVE_D=$1/d
    eval "$clean_outputs"
    strace -f -c -o "$work/strace.txt" "$bin/usmc" < /dev/null > /dev/null || true
    # columns: % time, seconds, usecs/call, calls, [errors], syscall
    awk -v want="$2" -v col="$3" '$NF == want { n = NF == 6 ? $5 : 0; print (col == "calls" ? $4 : n); found = 1 }
        END { if (!found) print 0 }' "$work/strace.txt"
}
have_strace=no
if command -v strace > /dev/null 2>&1 && strace -f -c -o /dev/null true 2> /dev/null; then have_strace=yes; fi
if [ $have_strace = yes ]; then
    tree_sources=$(find "$work/tree/d/USM" -path '*/LINE*' -name '*.USM' | wc -l)
    tree10_sources=$(find "$work/tree10/d/USM" -path '*/LINE*' -name '*.USM' | wc -l)
    sc_total=$(syscalls "$work/tree" total calls)
    sc_dents=$(syscalls "$work/tree" getdents64 calls)
    sc_openfail=$(syscalls "$work/tree" openat errors)
    sc_stat=$(syscalls "$work/tree" newfstatat calls)
    sc_statfail=$(syscalls "$work/tree" newfstatat errors)
    sc10_openfail=$(syscalls "$work/tree10" openat errors)
    sc10_dents=$(syscalls "$work/tree10" getdents64 calls)
fi

# --- the sorters against sort(1) on the base --------------------------------
cd "$work/job50"
base=base.raw
read -r t_name _ _ < <(timed "" -- "$bin/namesort" $base byname.trm groups.trm)
read -r t_num _ _ < <(timed "" -- "$bin/numsort" $base bynum.trm groups2.trm)
read -r t_sort _ _ < <(timed "" -- env LC_ALL=C sort -o bysort.trm $base)
read -r t_sortn _ _ < <(timed "" -- env LC_ALL=C sort -k1.14,1.17n -o bysortn.trm $base)
status=0
size=$(wc -c < byname.trm)
if [[ $size -ne 65531 ]]; then echo "namesort: output of $size bytes, expected 65531"; status=1; fi
if ! cmp -s byname.trm bysort.trm; then echo "namesort: output not in byte order of the names"; status=1; fi
if ! cut -c14-17 bynum.trm | LC_ALL=C sort -c -n; then echo "numsort: values out of order"; status=1; fi

# --- the figures --------------------------------------------------------------
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf (b > 0 ? "%.2f" : "-"), a / b }'; }
per() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a / b }'; }
echo
echo "usmc over the job: $sources sources in 50 directories, $written files written (median of $runs runs)"
printf '  %-44s %10s\n' "usmc" "$t_usmc ms"
printf '  %-44s %10s\n' "I/O floor (bench_floor)" "$t_floor ms"
printf '  %-44s %10s\n' "usmc / floor" "$(ratio "$t_usmc" "$t_floor")"
printf '  %-44s %10s\n' "sources per second" "$(awk -v n="$sources" -v t="$t_usmc" 'BEGIN { printf "%.0f", n * 1000 / t }')"
printf '  %-44s %10s\n' "peak resident memory" "$((rss_usmc / 1024)) MB ($rss_usmc kB)"
printf '  %-44s %10s\n' "exit status" "$st_usmc"
echo "usmc over the 150-source job: $sources150 sources in 1 directory, $written150 files written (median of $runs runs)"
printf '  %-44s %10s\n' "usmc" "$t_usmc150 ms"
printf '  %-44s %10s\n' "I/O floor (bench_floor)" "$t_floor150 ms"
printf '  %-44s %10s\n' "usmc / floor" "$(ratio "$t_usmc150" "$t_floor150")"
echo "usmc over the 2-source job: $sources2 sources in 1 directory, $written2 files written (median of $runs runs)"
printf '  %-44s %10s\n' "usmc" "$t_usmc2 ms"
printf '  %-44s %10s\n' "I/O floor (bench_floor)" "$t_floor2 ms"
printf '  %-44s %10s\n' "usmc / floor" "$(ratio "$t_usmc2" "$t_floor2")"
echo "heap allocations (operator new, whole run)"
printf '  %-44s %10s\n' "5-item job (750 sources)" "$a5"
printf '  %-44s %10s\n' "50-item job (7500 sources)" "$a50"
printf '  %-44s %10s\n' "difference" "$((a50 - a5))"
if [ $have_strace = yes ]; then
    echo "system calls (strace -c) on the 20 x 150 tree, $tree_sources sources of 150 lines"
    printf '  %-44s %10s\n' "all system calls per source" "$(per "$sc_total" "$tree_sources")"
    printf '  %-44s %10s\n' "stat calls per source (failed)" "$(per "$sc_stat" "$tree_sources") ($(per "$sc_statfail" "$tree_sources"))"
    printf '  %-44s %10s\n' "getdents64 calls (20 x 150 / 20 x 10)" "$sc_dents / $sc10_dents"
    printf '  %-44s %10s\n' "failed openat calls (20 x 150 / 20 x 10)" "$sc_openfail / $sc10_openfail"
else
    echo "system calls: strace is not available here"
fi
echo "sorters on the 3449-line base (median of $runs runs)"
printf '  %-44s %10s\n' "namesort / sort by name" "$(ratio "$t_name" "$t_sort") ($t_name / $t_sort ms)"
printf '  %-44s %10s\n' "numsort / sort by value" "$(ratio "$t_num" "$t_sortn") ($t_num / $t_sortn ms)"
# The language server: diagnostics after a one-character change, memory over 10,000 changes.
python3 "$here/lsp_bench.py" "$bin" 10000 || { echo "usml bench could not run"; status=1; }
exit $status

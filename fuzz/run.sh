#!/usr/bin/env bash
# Runs every fuzz target of a fuzzing build: first once on each input kept
# in fuzz/regressions/TARGET, then for SECONDS on its corpus (seeded from
# fuzz/corpus/TARGET and, for the compile target, the example sources).
# Fails when any target finds something; what found it is left in
# BUILD/fuzz-findings, and the log of that target is shown.
#   bash fuzz/run.sh BUILD SECONDS [JOBS]
set -u
build=$(cd "${1:?usage: run.sh BUILD SECONDS [JOBS]}" && pwd)
seconds=${2:?usage: run.sh BUILD SECONDS [JOBS]}
jobs=${3:-4}
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
export build seconds here top

run_one() {
    local t=$1 len
    local bin=$build/bin/fuzz_$t corpus=$build/fuzz-corpus/$t findings=$build/fuzz-findings
    local log=$build/fuzz-logs/$t.log
    mkdir -p "$corpus" "$findings" "$build/fuzz-logs"
    # The largest input each target takes: a base may reach its 65531-byte
    # limit; a sorter input stays below the 3000 names at which the sort
    # routine ends the program.
    case $t in
        base) len=70000 ;;
        config) len=4096 ;;
        *) len=16384 ;;
    esac
    [ -d "$here/corpus/$t" ] && cp -n "$here/corpus/$t"/* "$corpus"/ 2>/dev/null
    if [ "$t" = compile ]; then
        for f in "$top"/examples/project/d/USM/*/*; do cp -n "$f" "$corpus/example-$(basename "$f")"; done
    fi
    : >"$log"
    local regs=("$here/regressions/$t"/*)
    if [ -e "${regs[0]}" ] && ! "$bin" "${regs[@]}" >>"$log" 2>&1; then
        echo "FAIL $t: a kept regression input fails again (log $log)"
        tail -40 "$log"
        return 1
    fi
    if ! "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 -max_len="$len" \
        -artifact_prefix="$findings/$t-" -print_final_stats=1 "$corpus" >>"$log" 2>&1; then
        echo "FAIL $t: finding in $findings (log $log)"
        grep -E 'ERROR|SUMMARY|Test unit written' "$log" | head -20
        return 1
    fi
    echo "ok   $t: $(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}') runs in ${seconds}s, corpus $(ls "$corpus" | wc -l)"
}
export -f run_one

targets=()
for b in "$build"/bin/fuzz_*; do
    [ -x "$b" ] && targets+=("${b##*/fuzz_}")
done
[ ${#targets[@]} -gt 0 ] || { echo "run.sh: no fuzz targets in $build/bin" >&2; exit 1; }
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$1"' _ {}

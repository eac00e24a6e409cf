#!/bin/bash
# make demo runs to its end and shows each of its parts: the bases made by
# namesort, the run, the log, a command file of each form, the three kinds
# of listing and the files made.
#   demo_runs.sh SOURCE_DIR BUILD_DIR
set -u
out=$(bash "$1/examples/demo.sh" "$2" 2>&1) || { echo "$out"; echo "FAIL: demo.sh fails"; exit 1; }
for part in 'COUNT=7 FREE 3442' '(exit status 1:' '== run log trmp.itg' 'MAIN.cmm: 9-byte command file' \
            'MAIN.cmn: 7-byte command file' '(P) 003' '*******1:' '***********(53) 1:' './trmp.itg'; do
    grep -qF -- "$part" <<<"$out" || { echo "$out"; echo "FAIL: the demo shows no $part"; exit 1; }
done

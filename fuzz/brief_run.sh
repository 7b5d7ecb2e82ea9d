#!/usr/bin/env bash
# brief_run.sh <program> <seed folder> [option...]: a run that tries the same inputs every time. It
# keeps no corpus, names the seeds in order, and takes no hints from comparisons, which see addresses.
set -euo pipefail
export LC_ALL=C
seeds=("$2"/*)
[ -f "${seeds[0]}" ]
IFS=,
exec "$1" -seed=1 -use_cmp=0 -use_memmem=0 -artifact_prefix="$PWD/" -seed_inputs="${seeds[*]}" "${@:3}"

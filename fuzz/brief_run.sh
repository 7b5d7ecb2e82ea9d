#!/usr/bin/env bash
# brief_run.sh <program> <seed folder> [option...]: a run that tries the same inputs every time. It
# keeps no corpus, names the seeds in order, and looks for leaks at the end only.
set -euo pipefail
export LC_ALL=C
seeds=("$2"/*)
[ -f "${seeds[0]}" ]

# Addresses show in comparisons and in the sanitizers' own branches, and so steer the mutations.
# Some containers forbid fixing them.
fixed_addresses=(setarch -R)
"${fixed_addresses[@]}" true || fixed_addresses=()

IFS=,
exec "${fixed_addresses[@]}" "$1" -seed=1 -use_cmp=0 -use_memmem=0 -detect_leaks=0 \
  -artifact_prefix="$PWD/" -seed_inputs="${seeds[*]}" "${@:3}"

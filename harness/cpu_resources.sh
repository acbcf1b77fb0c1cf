#!/usr/bin/env bash
# The CPUs that ctest shares out to the entries that ask for one of their own (RESOURCE_GROUPS
# "cpus:1", harness/entry_cpu.cpp), written when a tree is configured:
#   harness/cpu_resources.sh FILE
# writes FILE, ctest's file of resources (JSON): every CPU of this process's affinity list, each
# with two slots, so that ctest gives the entries the CPUs with the most slots free, one each
# while there are as many CPUs as entries, and two at most when ctest runs more entries than
# CPUs; and three turns for the host tree's entries (RESOURCE_GROUPS "host:1"), which run three
# at a time: on the virtual machines measured, the CPU time of the same work grows with the CPUs
# kept busy at once, and one host entry per CPU beside the Windows entries cost far more CPU for
# no wall time.
# Prints how many CPUs there are, then the CPUs that the two shared sessions keep, win32's then
# win64's: the last two of the list, or the one there is. From the scheduler's affinity list
# ("pid N's current affinity list: 0-3,8"), which holds only CPUs that are online, where
# /proc's Cpus_allowed_list may also name those a machine could add later.
set -euo pipefail
[ $# = 1 ] || { echo "usage: harness/cpu_resources.sh FILE" >&2; exit 2; }
cpus=() ranges=() separator=
affinity=$(taskset -cp "$$")
IFS=, read -r -a ranges <<<"${affinity##*: }"
for range in "${ranges[@]}"; do
    for ((id = ${range%-*}; id <= ${range#*-}; id++)); do
        cpus+=("$id")
    done
done
{
    printf '{"version": {"major": 1, "minor": 0}, "local": [{"cpus": ['
    for id in "${cpus[@]}"; do
        printf '%s{"id": "%d", "slots": 2}' "$separator" "$id"
        separator=", "
    done
    printf '], "host": [{"id": "0", "slots": 3}]}]}\n'
} >"$1"
second=${cpus[-1]}
[ ${#cpus[@]} = 1 ] || second=${cpus[-2]}
echo "${#cpus[@]} ${cpus[-1]} $second"

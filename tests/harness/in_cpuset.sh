#!/usr/bin/env bash
# Runs a command, and everything it starts, on a set of cores of its own: a cgroup cpuset made
# for it as a child of this process's own, removed again when the command has ended.
#
#     in_cpuset.sh CPUS COMMAND...   runs COMMAND in a cpuset of CPUS (e.g. "3,4" or "6-9");
#                                    its exit status is COMMAND's
#     in_cpuset.sh --check           status 0 when this machine lets it do so (root, a cpuset
#                                    hierarchy that takes a child), 1 with the reason otherwise
#
# A cpuset, not taskset: a process may widen its own affinity mask again, and Mesa's CPU probe
# does at every OpenGL start (the game's, the X server's, the reference's), moving its thread to
# each core of the machine in turn. Within a cpuset no mask reaches a core outside the set, and
# a process started inside stays inside, whatever it starts.
#
# cgroup v1 (a "cpuset" hierarchy) and v2 (the unified one, where its parent group already hands
# the cpuset controller down to its children) both do.
set -euo pipefail

# cpuset_parent: prints "VERSION DIR", the hierarchy and this process's own group in it, under
# which the set's group is made; nothing when there is no cpuset hierarchy.
cpuset_parent() {
    local mount path
    mount=$(awk '$3 == "cgroup" && $4 ~ /(^|,)cpuset(,|$)/ { print $2; exit }' /proc/mounts)
    if [ -n "$mount" ]; then
        path=$(awk -F: '$2 ~ /(^|,)cpuset(,|$)/ { print $3; exit }' /proc/self/cgroup)
        echo "1 $mount${path%/}"
        return
    fi
    mount=$(awk '$3 == "cgroup2" { print $2; exit }' /proc/mounts)
    [ -n "$mount" ] || return 0
    path=$(awk -F: '$1 == "0" { print $3; exit }' /proc/self/cgroup)
    grep -qw cpuset "$mount${path%/}/cgroup.subtree_control" 2>/dev/null && echo "2 $mount${path%/}"
    return 0
}

read -r version parent <<<"$(cpuset_parent)" || true
group=""

# expand LIST: the cores of a list such as "0-3,7", one a line.
expand() {
    tr ',' '\n' <<<"$1" | awk -F- 'NF { for (c = $1; c <= (NF > 1 ? $2 : $1); c++) print c }'
}

# make_group CPUS: makes the set's group (GROUP), its cores CPUS.
make_group() {
    [ "$(id -u)" -eq 0 ] || { echo "in_cpuset: cpusets need root" >&2; return 1; }
    [ -n "${parent:-}" ] || { echo "in_cpuset: no cpuset hierarchy here" >&2; return 1; }
    # Only cores this process may use itself (a caller held to some by taskset keeps to them).
    local outside
    outside=$(comm -23 <(expand "$1" | sort) <(expand "$(awk '/^Cpus_allowed_list:/ { print $2 }' /proc/self/status)" | sort))
    [ -z "$outside" ] || { echo "in_cpuset: cores $(tr '\n' ' ' <<<"$outside")are not this process's" >&2; return 1; }
    group=$(mktemp -d "$parent/kelvo-tests.XXXXXX") || return 1
    if [ "$version" = 1 ]; then
        # A v1 set takes no process before it has memory nodes: the parent's.
        cat "$parent/cpuset.mems" >"$group/cpuset.mems" || return 1
    fi
    echo "$1" >"$group/cpuset.cpus" || { echo "in_cpuset: the set takes no cores $1" >&2; return 1; }
}

# shellcheck disable=SC2317 # run by a trap
# remove_group: once its last process has left (a test's watchdog ends a moment after the
# test, a stopped one after its clean-up), the group goes; anything still in it after 30 s is
# moved to the parent first.
remove_group() {
    [ -n "$group" ] && [ -d "$group" ] || return 0
    local pid
    for _ in $(seq 1 300); do
        [ -n "$(cat "$group/cgroup.procs")" ] || break
        sleep 0.1
    done
    while read -r pid; do echo "$pid" >"$parent/cgroup.procs" 2>/dev/null || true; done <"$group/cgroup.procs"
    rmdir "$group" 2>/dev/null || echo "in_cpuset: could not remove $group" >&2
    group=""
}

if [ "${1:-}" = --check ]; then
    trap remove_group EXIT
    first=$(awk '/^Cpus_allowed_list:/ { split($2, r, "[,-]"); print r[1] }' /proc/self/status)
    make_group "$first" || exit 1
    # A process moved in is held to the set, and cannot leave it by widening its mask.
    sleep 5 &
    probe=$!
    echo "$probe" >"$group/cgroup.procs" || { kill "$probe"; echo "in_cpuset: the set takes no process" >&2; exit 1; }
    taskset -pc "$(awk '/^Cpus_allowed_list:/ { print $2 }' /proc/self/status)" "$probe" >/dev/null 2>&1 || true
    held=$(awk '/^Cpus_allowed_list:/ { print $2 }' "/proc/$probe/status")
    kill "$probe"
    wait "$probe" 2>/dev/null || true
    [ "$held" = "$first" ] || { echo "in_cpuset: a process in the set ran on cores $held, not $first" >&2; exit 1; }
    exit 0
fi

[ $# -ge 2 ] || { echo "usage: in_cpuset.sh CPUS COMMAND... | in_cpuset.sh --check" >&2; exit 2; }
cpus=$1
shift
trap remove_group EXIT
make_group "$cpus" || exit 1
# The command enters the set before it runs; this script stays outside, to remove the group.
(echo "$BASHPID" >"$group/cgroup.procs" && exec "$@") &
child=$!
# shellcheck disable=SC2317 # run by a trap
# Stopped, it stops everything in the set: the command and whatever it started.
stop_all() {
    local pid
    while read -r pid; do kill -TERM "$pid" 2>/dev/null || true; done <"$group/cgroup.procs"
}
trap stop_all INT TERM
status=0
while :; do
    wait "$child" && status=0 || status=$?
    # A signal ends the wait early (status above 128) while the child still runs.
    kill -0 "$child" 2>/dev/null || break
done
exit "$status"

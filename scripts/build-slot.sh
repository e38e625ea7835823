#!/usr/bin/env bash
# Runs one compiler, the command in "$@", once it holds one of the machine's build slots: the
# compiler launcher (CMAKE_CXX_COMPILER_LAUNCHER) of the builds that the project's scripts
# configure. Every build of the same user on this machine, in a Debian root too (they share
# /tmp), draws from the same slots, one per 2.5 GB of memory and at most one a core, as
# problab_build_jobs counts them: each build alone already runs no more compilers than that,
# but a newcomer's first test run or a lab's build machine starts several builds together, and
# six builds of nine compilers each ran the machine out of memory.
# The slot is a lock on a file, held by the compiler's process until it ends, however it ends.
set -u
[ $# -gt 0 ] || { echo "build-slot.sh: no command to run" >&2; exit 2; }

slots=${PROBLAB_BUILD_SLOTS:-}
if [ -z "$slots" ]; then
    # shellcheck source=scripts/deps.sh
    . "$(dirname "${BASH_SOURCE[0]}")/deps.sh"
    slots=$(problab_build_jobs)
fi
dir=/tmp/problab-build-slots-$(id -u)
# Made by this user and for this user only; where that cannot be had, the compiler runs as it
# would without slots, as the build's own job count still holds.
if ! { { mkdir -m 700 "$dir" 2>/dev/null || [ -d "$dir" ]; } && [ -O "$dir" ] && [ ! -L "$dir" ]; }; then
    exec "$@"
fi

for ((i = 1; i <= slots; i++)); do
    exec 9>>"$dir/slot-$i" || exec "$@"
    flock -n 9 && exec "$@"
done
# Every slot is taken: wait for one, a different one for each waiting compiler.
exec 9>>"$dir/slot-$(($$ % slots + 1))" || exec "$@"
flock 9
exec "$@"

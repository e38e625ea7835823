#!/usr/bin/env bash
# A Debian root of another release, made with debootstrap and kept in ~/.cache/problab/, for
# building and testing problab on that release from this machine.
#   bash scripts/debian-root.sh 13                 make the Debian 13 root, or find it made
#   bash scripts/debian-root.sh 13 --fresh         make it anew
#   bash scripts/debian-root.sh 13 -- COMMAND...   run COMMAND inside it, as root, in the
#                                                  current folder (which is seen at the same path)
#   bash scripts/debian-root.sh 12 --clean [--fresh]
#                                                  make the clean root of Debian 12 (or any
#                                                  release named above), or find it made
# Its sources have deb-src too, for the Windows build's Qt and FFmpeg.
# The clean root of a release, debian-VERSION-clean, is that release as debootstrap leaves it
# and nothing more: no build tools, no Qt. Nothing is ever installed into it; the package's test
# installs problab into a throwaway overlay of it, as onto a lab PC where nothing of problab's
# is yet, so that a dependency the package fails to name shows there.
# Sourced, it gives debian_root_ensure, debian_root_run and debian_clean_root to other scripts.
#
# The packages come from the archive that this machine's own apt sources name, so the root
# reaches whatever mirror the machine is set up for. Builds started together wait for the one
# that makes the root; a run inside the root holds it against being made anew under it.
# Inside the root the current folder, /tmp (so X servers of the root and of the machine see each
# other's display numbers), /dev, /proc, /sys and the project's cache (~/.cache/problab, with
# XDG_CACHE_HOME set to find it there, so that what is built into it on either side is found on
# the other) are the machine's; PROBLAB_ROOT_BINDS names
# more folders to show there at their own paths, separated by spaces, and PROBLAB_ROOT_PASS
# more names of variables to hand to the command inside. The mounts live in a
# mount namespace of the run's own and go with it.

declare -A debian_root_codename=([12]=bookworm [13]=trixie)
debian_root_cache=${XDG_CACHE_HOME:-$HOME/.cache}/problab

# shellcheck source=scripts/apt-sources.sh
. "$(dirname "${BASH_SOURCE[0]}")/apt-sources.sh"

debian_root_log() { echo "debian-root: $*" >&2; }

# Runs a command as root: directly, or through sudo.
debian_root_as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo "$@"
    else
        debian_root_log "this needs root or sudo: $*"
        return 1
    fi
}

# The machine's Debian archive and security archive, as "URI URI", from its apt sources: the
# first URI whose suite is this machine's release, and the first whose suite is its security
# suite.
debian_root_archives() {
    local codename
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    apt_archive_entries | awk -v codename="$codename" '
        $3 == codename && main == "" { main = $2 }
        $3 == codename "-security" && security == "" { security = $2 }
        END { if (main != "") print main, security }'
}

debian_root_dir() { echo "$debian_root_cache/debian-$1"; }

# Makes the root of Debian release $1 unless it is made; debian_root_ensure 13 --fresh makes it
# anew. Prints nothing on success but what it does.
debian_root_ensure() { debian_root_make "$1" "${2:-}" ""; }

# Makes the clean root of Debian release $1 unless it is made (--fresh as $2: anew) and prints
# its folder. Its lock, "$folder.lock", is to be held shared while an overlay of it is in use.
debian_clean_root() {
    debian_root_make "$1" "${2:-}" -clean >&2 || return
    debian_root_dir "$1-clean"
}

# debian_root_make VERSION FRESH SUFFIX: the build root (SUFFIX empty), or the clean root
# (SUFFIX -clean), which has no deb-src and, once made, is never changed.
debian_root_make() {
    local version=$1 fresh=$2 suffix=$3
    local codename=${debian_root_codename[$version]:-}
    [ -n "$codename" ] || { debian_root_log "no Debian release $version known here"; return 2; }
    local dir stamp lock types="deb deb-src"
    [ -n "$suffix" ] && types=deb
    dir=$(debian_root_dir "$version$suffix")
    stamp=$dir/.problab-root-complete
    lock=$dir.lock
    mkdir -p "$debian_root_cache"
    [ -z "$fresh" ] && [ -f "$stamp" ] && return 0
    (
        flock -x 9
        [ -z "$fresh" ] && [ -f "$stamp" ] && exit 0
        command -v debootstrap >/dev/null 2>&1 || {
            # shellcheck source=scripts/deps.sh
            . "$(dirname "${BASH_SOURCE[0]}")/deps.sh"
            problab_install_packages debootstrap
        }
        local archives main security
        archives=$(debian_root_archives)
        read -r main security <<<"$archives"
        [ -n "$main" ] || { debian_root_log "found no Debian archive in this machine's apt sources"; exit 1; }
        debian_root_log "making a${suffix:+ clean} Debian $version ($codename) root in $dir from $main"
        debian_root_as_root rm -rf "$dir" || exit 1
        if ! debian_root_as_root debootstrap --variant=minbase --include=ca-certificates \
            "$codename" "$dir" "$main" >"$dir.log" 2>&1; then
            debian_root_log "debootstrap failed; the last lines of $dir.log:"
            tail -n 20 "$dir.log" >&2
            exit 1
        fi
        {
            printf 'Types: %s\nURIs: %s\nSuites: %s %s-updates\nComponents: main\n' "$types" "$main" "$codename" "$codename"
            printf 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n'
            [ -n "$security" ] && printf '\nTypes: %s\nURIs: %s\nSuites: %s-security\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
                "$types" "$security" "$codename"
        } | debian_root_as_root tee "$dir/etc/apt/sources.list.d/debian.sources" >/dev/null
        debian_root_as_root rm -f "$dir/etc/apt/sources.list"
        # No recommends: the build root is for building and testing, and a smaller one is made
        # and cached faster; in the clean root, a package must run on what it depends on alone.
        printf 'APT::Install-Recommends "false";\n' | debian_root_as_root tee "$dir/etc/apt/apt.conf.d/90problab" >/dev/null
        debian_root_enter "$version$suffix" apt-get -q update >>"$dir.log" 2>&1 || {
            debian_root_log "apt-get update inside the root failed; the last lines of $dir.log:"
            tail -n 20 "$dir.log" >&2
            exit 1
        }
        debian_root_as_root touch "$stamp"
        debian_root_log "${suffix:+clean }Debian $version root ready"
    ) 9>"$lock"
}

# Runs a command inside the root of Debian release $1, in the current folder, as root.
debian_root_run() {
    (
        # Held shared, so that a --fresh waits until no run is inside the root.
        flock -s 9
        debian_root_enter "$@"
    ) 9>"$debian_root_cache/debian-$1.lock"
}

# The same, for the one that holds the root's lock.
debian_root_enter() {
    local version=$1
    shift
    local dir here
    dir=$(debian_root_dir "$version")
    here=$(pwd -P)
    # What the command inside sees of the caller's environment: only what a build and its tests
    # are told from outside, never the machine's paths.
    local pass=() name
    for name in CI TERM PROBLAB_BUILD_DIR PROBLAB_QT_JOBS PROBLAB_JOBS PROBLAB_SCREEN \
        PROBLAB_WINDOWS_BUILD_DIR ${PROBLAB_ROOT_PASS:-}; do
        [ -n "${!name:-}" ] && pass+=("$name=${!name}")
    done
    pass+=("XDG_CACHE_HOME=$(dirname "$debian_root_cache")")
    debian_root_as_root unshare --mount --propagation private -- /bin/bash -c "$debian_root_inside" debian-root \
        "$dir" "$here" "${PROBLAB_ROOT_BINDS:+$PROBLAB_ROOT_BINDS }$debian_root_cache" "${#pass[@]}" "${pass[@]}" "$@"
}

# What runs in the run's own mount namespace: the mounts, then the command in the root.
read -r -d '' debian_root_inside <<'INSIDE' || true
set -eu
dir=$1 here=$2 binds=$3 count=$4
shift 4
pass=("${@:1:count}")
shift "$count"
bind() { mkdir -p "$dir$1" && mount --rbind "$1" "$dir$1" && mount --make-rslave "$dir$1"; }
# The root on a mount of its own, so that "/" inside is a mount point, as on a machine: a test
# that makes a mount namespace of its own (unshare -m) sets the propagation of "/".
mount --bind "$dir" "$dir"
mount -t proc proc "$dir/proc"
bind /sys
bind /dev
bind /tmp
for b in $binds; do bind "$b"; done
bind "$here"
cp -L /etc/resolv.conf "$dir/etc/resolv.conf" 2>/dev/null || true
exec chroot "$dir" /usr/bin/env -i HOME=/root LANG=C.UTF-8 PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    "${pass[@]}" /bin/bash -c 'cd "$1" && shift && exec "$@"' -- "$here" "$@"
INSIDE

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -euo pipefail
    [ $# -ge 1 ] || { echo "usage: bash scripts/debian-root.sh VERSION [--clean] [--fresh] [-- COMMAND...]" >&2; exit 2; }
    version=$1
    shift
    fresh="" clean=""
    [ "${1:-}" = --clean ] && { clean=1; shift; }
    [ "${1:-}" = --fresh ] && { fresh=--fresh; shift; }
    if [ -n "$clean" ]; then
        debian_clean_root "$version" "$fresh"
        exit
    fi
    debian_root_ensure "$version" "$fresh"
    if [ "${1:-}" = -- ]; then
        shift
        [ $# -gt 0 ] || { echo "debian-root: -- needs a command" >&2; exit 2; }
        debian_root_run "$version" "$@"
    fi
fi

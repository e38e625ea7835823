# Debian's source packages, fetched apart from the machine's apt state: for the Qt and FFmpeg
# that the project builds itself (the Windows build's, scripts/windows/; the Qt built with
# ThreadSanitizer, scripts/qt-tsan.sh). Sourced; fetch_debian_sources does it.

# shellcheck source=scripts/apt-sources.sh
. "$(dirname "${BASH_SOURCE[0]}")/apt-sources.sh"

# Source entries for the Debian archives that the machine installs its packages from.
debian_source_entries() {
    apt_archive_entries | awk '{ $1 = ($1 == "-") ? "deb-src" : "deb-src " $1; print }'
}

# Debian's source packages (PACKAGE=VERSION ...) into DIR, fetched through a sources list and
# apt state of our own, so the machine's apt configuration and package lists stay as they are.
fetch_debian_sources() {
    local src=$1 apt=$1/apt
    shift
    mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial"
    debian_source_entries >"$apt/sources.list"
    if [ ! -s "$apt/sources.list" ]; then
        echo "problab: found no Debian archive in the machine's apt sources to fetch $* from" >&2
        return 1
    fi
    local opts=(-q -o Dir::Etc::SourceList="$apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
        -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache"
        -o Dir::State::Status="$apt/status" -o APT::Sandbox::User=root)
    : >"$apt/status"
    apt-get "${opts[@]}" update
    (cd "$src" && apt-get "${opts[@]}" source "$@")
}

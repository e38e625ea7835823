# Debian's source packages, fetched apart from the machine's apt state: for the Qt and FFmpeg
# that the project builds itself (the Windows build's, scripts/windows/; the Qt built with
# ThreadSanitizer, scripts/qt-tsan.sh). Sourced; fetch_debian_sources does it.

# Source entries for the Debian archives that the machine installs its packages from: its
# deb822 .sources stanzas and one-line lists whose suites are of this Debian release.
debian_source_entries() {
    local codename f
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        awk -v codename="$codename" '
            function flush(   i, j, n, m, uris, suites) {
                if (types ~ /(^| )deb( |$)/) {
                    n = split(uri, uris, " "); m = split(suite, suites, " ")
                    for (i = 1; i <= n; i++) for (j = 1; j <= m; j++)
                        if (suites[j] ~ "^" codename "(-|$)")
                            printf "deb-src%s %s %s %s\n", (key ? " [signed-by=" key "]" : ""), uris[i], suites[j], comps
                }
                types = uri = suite = comps = key = ""
            }
            /^[[:space:]]*$/ { flush(); next }
            /^Types:/ { sub(/^Types:[[:space:]]*/, ""); types = $0 }
            /^URIs:/ { sub(/^URIs:[[:space:]]*/, ""); uri = $0 }
            /^Suites:/ { sub(/^Suites:[[:space:]]*/, ""); suite = $0 }
            /^Components:/ { sub(/^Components:[[:space:]]*/, ""); comps = $0 }
            /^Signed-By:/ { sub(/^Signed-By:[[:space:]]*/, ""); key = $0 }
            END { flush() }' "$f"
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        awk -v codename="$codename" '$1 == "deb" {
            suite = ($2 ~ /^\[/) ? $4 : $3
            if (suite ~ "^" codename "(-|$)") { $1 = "deb-src"; print }
        }' "$f"
    done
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

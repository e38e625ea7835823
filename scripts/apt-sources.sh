# The Debian archives that this machine installs its packages from, read from its own apt
# sources: deb822 .sources stanzas and one-line lists alike. Sourced by debian-root.sh (which
# makes a root from them) and by the Windows build's qt.sh (which fetches Debian's source
# packages from them), so that both read the machine's sources the same way.

# One line per binary (deb) archive and suite of this machine's Debian release (its codename,
# and suites such as codename-updates and codename-security):
#   OPTIONS URI SUITE COMPONENTS...
# OPTIONS is the entry's one-line options ("[signed-by=/usr/share/keyrings/x.gpg]"), or "-"
# when it has none.
apt_archive_entries() {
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
                            print (key ? "[signed-by=" key "]" : "-"), uris[i], suites[j], comps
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
            options = "-"; first = 2
            if ($2 ~ /^\[/) { options = $2; first = 3 }
            entry = options
            for (i = first; i <= NF; i++) entry = entry " " $i
            if ($(first + 1) ~ "^" codename "(-|$)") print entry
        }' "$f"
    done
}

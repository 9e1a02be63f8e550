# Words that a program's --help, its manual page and its shell completion must
# agree on: long options, commands and their subcommands. Sourced by the
# checks that keep them in step; each function reads text on stdin and prints
# one word (or one command, "params show") per line, sorted and unique.

# Every --name on stdin.
long_options() {
    grep -oE -- '--[a-z][a-z0-9-]*' | sort -u
}

# The entries of an indented block of --help text: the block begins after a
# line "HEADING:" (any case) and ends at the next line that is not indented.
# An entry is a line at the block's smallest indentation; its command is the
# run of lower-case words it starts with, up to the first other word or a gap
# of two spaces. Alternatives are spelt out: "params show|set" gives
# "params show" and "params set".
help_entries() {
    awk -v heading="$1" '
        function expand(prefix, rest,    i, n, alts, first, remaining) {
            if (rest == "") { print prefix; return }
            first = rest; remaining = ""
            i = index(rest, " ")
            if (i > 0) { first = substr(rest, 1, i - 1); remaining = substr(rest, i + 1) }
            n = split(first, alts, "|")
            for (i = 1; i <= n; i++) expand(prefix (prefix == "" ? "" : " ") alts[i], remaining)
        }
        function entry(line,    n, i, t, out) {
            sub(/^ +/, "", line)
            sub(/  .*/, "", line)
            n = split(line, t, " ")
            out = ""
            for (i = 1; i <= n; i++) {
                if (t[i] !~ /^[a-z][a-z0-9|-]*$/) break
                out = out (out == "" ? "" : " ") t[i]
            }
            if (out != "") expand("", out)
        }
        inside && /^[^ \t]/ { inside = 0 }
        inside && /[^ \t]/ {
            lines[++count] = $0
            match($0, /^ */)
            if (least == "" || RLENGTH < least) least = RLENGTH
        }
        tolower($0) ~ "^" tolower(heading) ":[ \t]*$" { inside = 1 }
        END {
            for (k = 1; k <= count; k++) {
                match(lines[k], /^ */)
                if (RLENGTH == least) entry(lines[k])
            }
        }' | sort -u
}

# The lines of one section (.SH NAME) of a manual page's roff source, with the
# font escapes removed and \- read as a hyphen.
man_section() {
    awk -v name="$1" '
        /^\.SH/ { line = $0; sub(/^\.SH +/, "", line); gsub(/"/, "", line); inside = (line == name); next }
        inside { print }' |
        sed -e 's/\\f[BIRP]//g' -e 's/\\-/-/g' -e 's/\\%//g' -e 's/\\&//g' -e 's/\\ / /g'
}

# The commands of a manual page section: one .SS heading per command, written
# as in --help ("read-holding START COUNT", "params show|set").
man_entries() {
    man_section "$1" | sed -n 's/^\.SS  *//p' | tr -d '"' | sed 's/^/  /' |
        { echo "$1:"; cat; } | help_entries "$1"
}

# The tags of the .TP paragraphs of a manual page section, such as the faults
# of the simulated drive: the first word of the line after each .TP.
man_tags() {
    man_section "$1" | awk 'tag { sub(/^\.[BI]R? +/, ""); print $1; tag = 0 } /^\.TP/ { tag = 1 }' |
        sort -u
}

# One line per item -> "a, b, c".
joined() {
    printf '%s\n' "$1" | paste -sd ',' | sed 's/,/, /g'
}

# Prints the lines in which two sorted lists differ, labelled; fails when they do.
same_words() {
    local what=$1 left_name=$2 left=$3 right_name=$4 right=$5
    local only_left only_right
    only_left=$(comm -23 <(printf '%s\n' "$left" | sed '/^$/d') <(printf '%s\n' "$right" | sed '/^$/d'))
    only_right=$(comm -13 <(printf '%s\n' "$left" | sed '/^$/d') <(printf '%s\n' "$right" | sed '/^$/d'))
    [ -z "$only_left" ] && [ -z "$only_right" ] && return 0
    echo "$what differ:"
    [ -n "$only_left" ] && printf '  only in %s: %s\n' "$left_name" "$(joined "$only_left")"
    [ -n "$only_right" ] && printf '  only in %s: %s\n' "$right_name" "$(joined "$only_right")"
    return 1
}

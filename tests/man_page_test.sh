#!/usr/bin/env bash
# man_page_test.sh PROGRAM MANPAGE [--faults] [--written SOURCE]
# The manual page renders without warnings and names the same long options and
# commands as the program's --help (and, with --faults, the same faults as the
# simulated drive knows). Both lists are read at test time, so an option or a
# command added to one and not the other fails here. With --written, the words
# are read from SOURCE, the page as written, from which the build made MANPAGE:
# selvane-cli's command headings are written from the same table as its
# --help, so only what was written by hand can be missing a command or an
# option.
set -uo pipefail
export LC_ALL=C
here=$(cd "$(dirname "$0")" && pwd)
source "$here/help_words.sh"
program=$1 page=$2 faults="" written=$2
shift 2
while [ $# -gt 0 ]; do
    case $1 in
        --faults) faults=--faults ;;
        --written) written=$2 && shift ;;
    esac
    shift
done
name=$(basename "$program")
status=0

if ! command -v man >/dev/null; then
    echo "man is not installed (Debian package man-db)"
    exit 1
fi
warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
    echo "$page does not render cleanly:"
    echo "$warnings"
    status=1
fi

help=$("$program" --help) || { echo "$name --help failed"; exit 1; }
source_text=$(cat "$written")
man_text=$(for s in SYNOPSIS OPTIONS COMMANDS; do man_section "$s" <<<"$source_text"; done)

same_words "long options" "$name --help" "$(long_options <<<"$help")" \
    "the manual's SYNOPSIS, OPTIONS and COMMANDS" "$(long_options <<<"$man_text")" || status=1

same_words "commands" "$name --help" "$(help_entries commands <<<"$help")" \
    "the manual's COMMANDS" "$(man_entries COMMANDS <<<"$source_text")" || status=1

if [ "$faults" = --faults ]; then
    # The simulator names every fault it knows when it is given one it does not.
    answer=$("$program" --fault '?' 2>&1)
    known=$(sed -n 's/.*(known: \([^)]*\)).*/\1/p' <<<"$answer" | tr ',' '\n' | tr -d ' ' | sort -u)
    if [ -z "$known" ]; then
        echo "$name --fault '?' named no known faults; it said:"
        echo "$answer"
        status=1
    fi
    same_words "faults" "$name" "$known" "the manual's FAULTS" "$(man_tags FAULTS <<<"$source_text")" ||
        status=1
fi
exit $status

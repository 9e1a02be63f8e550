#!/usr/bin/env bash
# completion_test.sh PROGRAM COMPLETION
# The bash completion of PROGRAM offers what the program's --help names: its
# long options, its commands and their subcommands, and the listed values of
# an option (--baud 9600|19200). Read from --help at test time, so a command
# added to the program and not to the completion fails here.
set -uo pipefail
export LC_ALL=C
here=$(cd "$(dirname "$0")" && pwd)
source "$here/help_words.sh"
program=$1 completion=$2
name=$(basename "$program")
status=0

source "$completion" || { echo "cannot source $completion"; exit 1; }
function=$(complete -p "$name" 2>/dev/null | sed -n 's/.*-F \([^ ]*\).*/\1/p')
[ -n "$function" ] || { echo "$completion registers no completion function for $name"; exit 1; }

# What the completion offers for the command line "$@", the last word being
# the one under the cursor.
offers() {
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    "$function" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort -u
}

help=$("$program" --help) || { echo "$name --help failed"; exit 1; }
entries=$(help_entries commands <<<"$help")
commands=$(cut -d' ' -f1 <<<"$entries" | sort -u)

same_words "options after -" "$name --help" "$(long_options <<<"$help")" \
    "the completion" "$(offers "$name" -)" || status=1
same_words "commands" "$name --help" "$commands" "the completion" "$(offers "$name" "")" || status=1
# Option values are skipped on the way to the command.
same_words "commands after options with values" "$name --help" "$commands" \
    "the completion" "$(offers "$name" --port ttyUSB0 --baud 9600 "")" || status=1

for command in $commands; do
    subcommands=$(sed -n "s/^$command \([^ ]*\).*/\1/p" <<<"$entries" | sort -u)
    same_words "words after '$command'" "$name --help" "$subcommands" \
        "the completion" "$(offers "$name" --port ttyUSB0 "$command" "")" || status=1
done

# "--parity none|odd|even" in the help: the values the completion offers. An
# option listed twice (before the command and after one) offers both lists.
while read -r option values; do
    same_words "values of $option" "$name --help" "$(tr '|' '\n' <<<"$values" | sort -u)" \
        "the completion" "$(offers "$name" "$option" "")" || status=1
done < <(grep -oE -- '--[a-z][a-z0-9-]*[ =][a-z0-9]+(\|[a-z0-9]+)+' <<<"$help" | tr '=' ' ' |
    awk '{ all[$1] = ($1 in all) ? all[$1] "|" $2 : $2 } END { for (o in all) print o, all[o] }' |
    sort -u)
exit $status

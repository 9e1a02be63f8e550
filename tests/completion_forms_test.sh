#!/usr/bin/env bash
# completion_forms_test.sh COMPLETION
# After a command, the bash completion of selvane-cli offers what --help shows
# for that command and its subcommand: its options after "-", the values of
# one of them, the words of an argument that has a list. The expected words
# are those of --help's synopses ("scan [--nodes LIST] [--baud 9600|19200|all]
# ...").
set -uo pipefail
export LC_ALL=C
completion=$1
status=0

source "$completion" || { echo "cannot source $completion"; exit 1; }

# check WORDS CURRENT EXPECTED: what is offered for "selvane-cli --port
# ttyUSB0 WORDS CURRENT", sorted, against EXPECTED.
check() {
    local -a words
    read -r -a words <<<"$1"
    COMP_WORDS=(selvane-cli --port ttyUSB0 "${words[@]}" "$2")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _selvane_cli selvane-cli "$2" "${COMP_WORDS[COMP_CWORD - 1]}"
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | paste -sd ' ')
    if [ "$got" != "$3" ]; then
        echo "after '$1 $2': offered '$got', expected '$3'"
        status=1
    fi
}

check "scan" "-" "--baud --csv --nodes --parity"
check "scan --baud" "" "19200 9600 all"
check "scan --parity" "" "all even none odd"
check "watch" "--" "--count --csv"
check "move 5" "--t" "--timeout"
check "firmware upload image.bin" "-" "--boot --boot-code"
check "firmware check image.bin" "-" ""
check "schedule run press.dat" "-" "--loop"
check "schedule save press.dat" "-" "--loop --step"
check "schedule check press.dat" "-" ""
check "params load drive.params" "-" "--dry-run --force"
check "params save drive.params" "-" ""
check "params show" "" "advanced all extended normal"
check "params set" "" ""
check "jog" "" ""
exit $status

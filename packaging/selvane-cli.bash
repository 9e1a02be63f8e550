# bash completion of selvane-cli                           -*- shell-script -*-
#
# The two lists below are all the completion knows. A new command is one more
# line in _selvane_cli_commands ("name", or "name sub1 sub2 ..." for a command
# with subcommands); a new option is one more line in _selvane_cli_options
# ("--name" for a flag, "--name=VALUES" for an option with a value, where
# VALUES is a list of words, @port for a serial port, @number for a number,
# @code for a boot-mode code or @step for a schedule step TARGET:SECONDS).

_selvane_cli_commands=(
    "read-holding"
    "read-input"
    "write-single"
    "write-multiple"
    "identify"
    "status"
    "move"
    "jog"
    "stop"
    "emergency"
    "reset"
    "preset"
    "watch"
    "scan"
    "firmware check upload"
    "schedule check run save"
    "params show set save load"
)

_selvane_cli_options=(
    "--port=@port"
    "--baud=9600 19200 all"
    "--parity=none odd even all"
    "--node=@number"
    "--repeat=@number"
    "--nodes=@number"
    "--lang=en it"
    "--timeout=@number"
    "--count=@number"
    "--boot"
    "--boot-code=@code"
    "--loop"
    "--step=@step"
    "--dry-run"
    "--force"
    "--trace"
    "--net-timeout=@number"
    "--reply-margin=@number"
    "--csv"
    "--help"
)

# Prints the values of option $1 and succeeds when it takes one.
_selvane_cli_values() {
    local entry
    for entry in "${_selvane_cli_options[@]}"; do
        if [[ $entry == "$1="* ]]; then
            printf '%s\n' "${entry#*=}"
            return 0
        fi
    done
    return 1
}

# Serial ports: device names under /dev, or any path once a slash is typed.
_selvane_cli_ports() {
    local cur=$1 path names=()
    if [[ $cur == */* ]]; then
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        return
    fi
    for path in /dev/ttyUSB* /dev/ttyACM*; do
        [[ -e $path ]] && names+=("${path#/dev/}")
    done
    mapfile -t COMPREPLY < <(compgen -W "${names[*]}" -- "$cur")
}

_selvane_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]} i=1 word values entry command="" words=()
    COMPREPLY=()
    # Options and their values come first, then the command.
    while ((i < COMP_CWORD)); do
        word=${COMP_WORDS[i]}
        if [[ $word != -* ]]; then
            command=$word
            break
        fi
        if values=$(_selvane_cli_values "$word"); then
            ((i++))
            if ((i == COMP_CWORD)); then
                case $values in
                    @port) _selvane_cli_ports "$cur" ;;
                    @number | @code | @step) ;;
                    *) mapfile -t COMPREPLY < <(compgen -W "$values" -- "$cur") ;;
                esac
                return
            fi
        fi
        ((i++))
    done

    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            for entry in "${_selvane_cli_options[@]}"; do words+=("${entry%%=*}"); done
        else
            for entry in "${_selvane_cli_commands[@]}"; do words+=("${entry%% *}"); done
        fi
        mapfile -t COMPREPLY < <(compgen -W "${words[*]}" -- "$cur")
        return
    fi
    # The word right after a command with subcommands.
    if ((COMP_CWORD == i + 1)); then
        for entry in "${_selvane_cli_commands[@]}"; do
            if [[ $entry == "$command "* ]]; then
                mapfile -t COMPREPLY < <(compgen -W "${entry#* }" -- "$cur")
            fi
        done
        return
    fi
    # firmware check|upload FILE [--boot] [--boot-code CODE]
    if [[ $command == firmware ]]; then
        if ((COMP_CWORD == i + 2)); then
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        elif [[ ${COMP_WORDS[i + 1]} == upload && $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W "--boot --boot-code" -- "$cur")
        fi
    fi
    # schedule check|run|save FILE, run [--loop], save --step TARGET:SECONDS... [--loop]
    if [[ $command == schedule ]]; then
        if ((COMP_CWORD == i + 2)); then
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        elif [[ $cur == -* ]]; then
            case ${COMP_WORDS[i + 1]} in
                run) mapfile -t COMPREPLY < <(compgen -W "--loop" -- "$cur") ;;
                save) mapfile -t COMPREPLY < <(compgen -W "--step --loop" -- "$cur") ;;
            esac
        fi
    fi
    # params show PAGE | save FILE | load FILE [--dry-run] [--force]
    if [[ $command == params ]]; then
        if [[ ${COMP_WORDS[i + 1]} == show ]] && ((COMP_CWORD == i + 2)); then
            mapfile -t COMPREPLY < <(compgen -W "normal advanced extended all" -- "$cur")
        elif [[ ${COMP_WORDS[i + 1]} == load && $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W "--dry-run --force" -- "$cur")
        elif [[ ${COMP_WORDS[i + 1]} == save || ${COMP_WORDS[i + 1]} == load ]] &&
            ((COMP_CWORD == i + 2)); then
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        fi
    fi
}

complete -F _selvane_cli selvane-cli

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# kelvo-cli's bash completion, sourced into bash and driven as bash drives it: COMP_WORDS and
# COMP_CWORD set for a command line, the completion function called, COMPREPLY compared. Every
# option a command's --help names must be offered for that command.
#   bash_completion_test.sh COMPLETION-FILE KELVO-CLI
set -uo pipefail  # not -e: a completion function is not written for it
# shellcheck source=/dev/null
source "${1:?usage: bash_completion_test.sh COMPLETION-FILE KELVO-CLI}" || exit 1
cli=${2:?usage: bash_completion_test.sh COMPLETION-FILE KELVO-CLI}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
touch "$work/page-1.html" "$work/page-2.html"

failures=0
# expect "WORDS" CWORD "EXPECTED REPLIES" (in the order compgen gives them)
expect() {
    local -a COMP_WORDS COMPREPLY=()
    read -r -a COMP_WORDS <<<"$1"
    [[ $1 == *' ' ]] && COMP_WORDS+=("")  # the cursor after a space: a new, empty word
    local COMP_CWORD=$2
    _kelvo_cli
    if [[ "${COMPREPLY[*]}" != "$3" ]]; then
        echo "FAIL: '$1' (word $2): got '${COMPREPLY[*]}', expected '$3'"
        failures=$((failures + 1))
    fi
}

expect "kelvo-cli " 1 "search parse history watch keyword match help --help --version"
expect "kelvo-cli se" 1 "search"
expect "kelvo-cli --v" 1 "--version"
expect "kelvo-cli search --" 2 "--sort --json --csv --contains --min-paid --max-paid --rebate --online --free-shipping --mall --same --help --"
expect "kelvo-cli search --m" 2 "--min-paid --max-paid --mall"
expect "kelvo-cli search --min-paid " 3 ""                 # a price of the user's own
expect "kelvo-cli search --sort " 3 "smart price sales paid page"
expect "kelvo-cli search --sort p" 3 "price paid page"
expect "kelvo-cli search --sort = pa" 4 "paid page"         # --sort=pa, split at '='
expect "kelvo-cli search --sort = " 3 "smart price sales paid page"  # --sort= and no value yet
expect "kelvo-cli search dress --j" 3 "--json"
expect "kelvo-cli history --" 2 "--json --clear --help"
expect "kelvo-cli w" 1 "watch"
expect "kelvo-cli watch " 2 "add list remove check --help"
expect "kelvo-cli watch c" 2 "check"
expect "kelvo-cli watch check --" 3 "--json --notify --help"
expect "kelvo-cli watch add 12345678 --" 4 "--below --help"
expect "kelvo-cli watch add --below " 4 ""                  # the price is the user's own
expect "kelvo-cli watch list --" 3 "--json --help"
expect "kelvo-cli watch remove " 3 "--help"
expect "kelvo-cli help w" 2 "watch"
expect "kelvo-cli match --pattern " 3 ""                     # the pattern is the user's own
expect "kelvo-cli match --" 2 "--pattern --options --replace --help"
expect "kelvo-cli help k" 2 "keyword"
expect "kelvo-cli help keyword " 3 ""
expect "kelvo-cli parse $work/page-" 2 "$work/page-1.html $work/page-2.html"
expect "kelvo-cli parse --item-id " 3 ""

# The options of each command's help, offered after "--".
for command in search parse history keyword match "watch add" "watch list" "watch check"; do
    read -r -a COMP_WORDS <<<"kelvo-cli $command --"
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) COMPREPLY=()
    _kelvo_cli
    # watch's help names the options of all its commands: each command's own line counts.
    help=$("$cli" ${command%% *} --help)
    [[ $command == watch\ * ]] && help=$(grep -E "^  ${command#watch } " <<<"$help")
    for option in $(grep -o -- '--[a-z][a-z-]*' <<<"$help" | sort -u); do
        if [[ " ${COMPREPLY[*]} " != *" $option "* ]]; then
            echo "FAIL: $command --help names $option, the completion offers '${COMPREPLY[*]}'"
            failures=$((failures + 1))
        fi
    done
done

# The completion is registered for the program's name.
complete -p kelvo-cli | grep -q -- '-F _kelvo_cli' || {
    echo "FAIL: no completion registered for kelvo-cli"
    failures=$((failures + 1))
}
((failures == 0)) || exit 1
echo "all completions as expected"

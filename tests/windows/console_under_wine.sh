#!/usr/bin/env bash
# Runs bubblesort.exe under Wine in a terminal (a tmux pane) and checks what a
# person would see and get: the table, cell by cell with its colours, is the
# native build's for the same second (both screens read by screen_rows, the
# one reader of the program's output), header and labels bright yellow,
# starting values green, pass values bright white; the exit status for a
# letter, an arrow, a function key and Enter; 255 at once with standard input
# not a console; the table shown and the file empty with standard output
# redirected; and, through the console's own functions (console_check.exe),
# the cells' background, the attribute and input mode afterwards, and which
# events end the wait.
#
#   console_under_wine.sh WINE_RUN PREFIX PROGRAM.exe SCREEN_ROWS CONSOLE_CHECK.exe
#
# SCREEN_ROWS is the native build's: "read" prints the rows of the bytes on
# its input, "run SECOND" those of a native run pinned to SECOND, one a line:
# text, tab, a foreground a cell (hexadecimal, - the default), tab, a weight a cell.
set -euo pipefail

wine_run=$1
prefix=$2
program=$3
screen_rows=$4
console_check=$5

work=$(mktemp -d)
socket="bubblesort-wine-$$"
cleanup() {
    tmux -L "$socket" kill-server 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

if [[ ! -x $screen_rows ]]; then
    echo "the native build is needed to compare with: $screen_rows is missing" >&2
    echo "(build it with: cmake --preset test && cmake --build --preset test)" >&2
    exit 1
fi

tmux_() {
    tmux -L "$socket" -f /dev/null "$@"
}

# Starts a command in a new pane of 80 by 30 cells; its exit status goes to
# $work/NAME.status when it ends.
start() {
    local name=$1 command=$2
    rm -f "$work/$name.status"
    tmux_ new-session -d -s "$name" -x 80 -y 30 \
        "$command; echo \$? > '$work/$name.status'; sleep 60"
}

# Prints the pane's lines with their colours, without the empty ones.
screen() {
    tmux_ capture-pane -p -e -t "$1" | sed -e 's/[[:space:]]*$//' | grep -v '^$' || true
}

# Waits until the pane shows a complete table that no longer changes.
wait_for_table() {
    local name=$1 last="" now
    for _ in $(seq 150); do
        now=$(screen "$name")
        if grep -q '01\. ' <<<"$now" && [[ $now == "$last" ]]; then
            return 0
        fi
        last=$now
        sleep 0.2
    done
    fail "$name: no table appeared"
    screen "$name" >&2
    return 1
}

# Prints the exit status once the pane's command has ended.
wait_for_status() {
    local name=$1
    for _ in $(seq 100); do
        if [[ -s $work/$name.status ]]; then
            cat "$work/$name.status"
            return 0
        fi
        sleep 0.1
    done
    echo "still running"
}

# Prints the table's rows of screen_rows lines: from the header to the last row.
table_of() {
    grep -E '^( {4}01 |[0-9]{2}\. )' <<<"$1" || true
}

# Prints the pane's rows as the reader gives them (tmux ends its lines with LF alone).
pane_rows() {
    tmux_ capture-pane -p -e -t "$1" | sed -e 's/$/\r/' | "$screen_rows" read
}

# The table and its colours, against the native build's for the same second.
before=$(date +%s)
start table "'$wine_run' '$prefix' '$program'"
if wait_for_table table; then
    after=$(date +%s)
    windows_table=$(table_of "$(pane_rows table)")
    matched=""
    for ((second = before; second <= after; ++second)); do
        if [[ $(table_of "$("$screen_rows" run "$second")") == "$windows_table" ]]; then
            matched=$second
        fi
    done
    tab=$'\t'
    if [[ -z $matched ]]; then
        fail "the Windows table is not the native build's for any second from $before to $after"
        echo "Windows table:" >&2
        cat <<<"$windows_table" >&2
    elif ! grep -qE "^    01 [^$tab]*${tab}b+$tab-+\$" <<<"$windows_table" ||
        ! grep -qE "^00\. [^$tab]*${tab}bbbb2+$tab-+\$" <<<"$windows_table" ||
        [[ $(grep -cE "^[0-9]{2}\. [^$tab]*${tab}bbbbf+$tab-+\$" <<<"$windows_table") -ne \
            $(($(wc -l <<<"$windows_table") - 2)) ]]; then
        # The terminal's colour numbers: b bright yellow, 2 green, f bright white.
        fail "the table's cells are not bright yellow, green and bright white, none bold"
        cat <<<"$windows_table" >&2
    else
        echo "table: as the native build shows it for second $matched, every cell's colour included"
    fi
fi
tmux_ send-keys -t table a
tmux_ kill-session -t table 2>/dev/null || true

# The exit status is the key's code: a letter, an arrow, a function key, Enter.
for key_and_status in "a 97" "Up 0" "F5 0" "Enter 13"; do
    read -r key expected <<<"$key_and_status"
    name="key-$key"
    start "$name" "'$wine_run' '$prefix' '$program'"
    wait_for_table "$name" || continue
    tmux_ send-keys -t "$name" "$key"
    status=$(wait_for_status "$name")
    if [[ $status == "$expected" ]]; then
        echo "key $key: exit status $status"
    else
        fail "key $key: exit status $status, expected $expected"
    fi
    tmux_ kill-session -t "$name" 2>/dev/null || true
done

# Standard input not a console: no wait, status 255 (the key read's -1).
start no-console "'$wine_run' '$prefix' '$program' </dev/null"
status=$(wait_for_status no-console)
if [[ $status == 255 ]]; then
    echo "standard input not a console: exit status 255 at once"
else
    fail "standard input not a console: exit status $status, expected 255"
fi
if ! grep -q '01\. ' <<<"$(screen no-console)"; then
    fail "standard input not a console: the table was not shown"
fi
tmux_ kill-session -t no-console 2>/dev/null || true

# Standard output redirected: the table is on the console, the file empty.
start redirected "'$wine_run' '$prefix' '$program' >'$work/stdout.txt'"
if wait_for_table redirected; then
    tmux_ send-keys -t redirected q
    status=$(wait_for_status redirected)
    if [[ -s $work/stdout.txt ]]; then
        fail "standard output redirected: the file has $(wc -c <"$work/stdout.txt") bytes"
    elif [[ $status != 113 ]]; then
        fail "standard output redirected: exit status $status, expected 113"
    else
        echo "standard output redirected: table shown, file empty"
    fi
fi

# The console's own record of the cells, and its attribute afterwards.
start check "'$wine_run' '$prefix' '$console_check' 'Z:${program//\//\\}'"
status=$(wait_for_status check)
report=$(tmux_ capture-pane -p -t check | grep -E '^(FAILED|console check)' || true)
if [[ $status == 0 ]]; then
    echo "$report"
else
    fail "console_check: exit status $status"
    echo "$report" >&2
fi

exit $((failures > 0))

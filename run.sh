#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Kelvo and runs its main job on the bundled local marketplace: kelvo-market plays the
# marketplace and the Kelvo web service on 127.0.0.1. With a display (DISPLAY or WAYLAND_DISPLAY)
# the desktop program `kelvo` opens on it and searches the keyword or item link given; the
# marketplace stops when the window closes. Without a display, or with --json, --sort or --csv,
# kelvo-cli runs one whole search against it instead (update check, item page, search page,
# scrape, rebates, seller status, order). Either way, without a keyword or item link among the
# arguments the keyword is 连衣裙, so a first run shows rows. Only the rows go to stdout, so
# `./run.sh 连衣裙 --json > rows.json` writes clean JSON; the build's output and the
# marketplace's settings go to stderr.
set -euo pipefail
cd "$(dirname "$0")"

exec {rows}>&1 1>&2 # the rows keep stdout; everything else goes to stderr

args=("$@")
keyword=
window=yes
[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || window=
for ((i = 0; i < ${#args[@]}; i++)); do
    case ${args[i]} in
        --sort) i=$((i + 1)); window= ;;
        --json | --csv) window= ;;
        -*) ;;
        *) keyword=${args[i]} ;;
    esac
done
if [ -z "$window" ] && [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "run.sh: no display (DISPLAY, WAYLAND_DISPLAY): the search runs in kelvo-cli"
fi
if [ -z "$keyword" ]; then
    keyword=连衣裙
    args=("$keyword" "${args[@]}")
fi

scripts/install-deps.sh run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target kelvo-cli kelvo-market ${window:+kelvo}

state="${XDG_STATE_HOME:-${HOME:-/tmp}/.local/state}/kelvo-market"
mkdir -p "$state"
exec {market_out}< <(exec build/tools/market/kelvo-market --state "$state")
market=$!
trap 'kill "$market" 2>/dev/null || true' EXIT

# The marketplace prints the seven settings that point Kelvo at it, then serves.
settings=()
for _ in 1 2 3 4 5 6 7; do
    if ! IFS= read -r -t 30 -u "$market_out" line; then
        echo "run.sh: kelvo-market did not start" >&2
        exit 1
    fi
    settings+=("$line")
done
printf '%s\n' "${settings[@]}"
echo
if [ -n "$window" ]; then
    env "${settings[@]}" build/src/app/kelvo -- "$keyword"
else
    env "${settings[@]}" build/tools/cli/kelvo-cli search "${args[@]}" >&"$rows"
fi

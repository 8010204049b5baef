#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# run-fuzzer.sh FUZZER WORK_DIR SEED_DIR SECONDS
# Runs one libFuzzer target for a bounded time; new inputs go to WORK_DIR, the seeds stay as they are.
set -euo pipefail
fuzzer=$1 work=$2 seeds=$3 seconds=$4
mkdir -p "$work"
exec "$fuzzer" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=3072 -max_len=4096 \
    -print_final_stats=1 "$work" "$seeds"

#!/usr/bin/env bash
# Builds Kelvo and runs its main job. Installs the Debian packages it needs first.
# Arguments go to kelvo-cli; without any, it shows the pattern probe at work.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target kelvo-cli

if (($#)); then
    exec build/tools/cli/kelvo-cli "$@"
fi
echo 'kelvo-cli match --pattern "id=([0-9]{8,12})" <<< "item.htm?id=123456789012345"'
build/tools/cli/kelvo-cli match --pattern 'id=([0-9]{8,12})' <<< 'item.htm?id=123456789012345'

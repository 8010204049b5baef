#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes docs/kelvo-window.png: the desktop window after a search on the bundled marketplace,
# drawn offscreen by the window's end-to-end test (a 1600x1000 screen, the frame at 70 %).
# Needs a build with tests (./test.sh, or cmake --build build --target e2e_window_tests).
set -euo pipefail
cd "$(dirname "$0")/.."

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
KELVO_TEST_GRABS="$out" build/tests/e2e/e2e_window_tests \
    --gtest_filter=WindowTest.KeywordSearchFillsATabAndTheStatusBar >/dev/null
mkdir -p docs
cp "$out/window-search.png" docs/kelvo-window.png
echo "docs/kelvo-window.png"

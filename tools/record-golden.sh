#!/usr/bin/env bash
# Records the golden runs in tests/golden/ again, from the program as it is built now.
#
# The golden runs pin the program's behaviour byte for byte. Run this only when that behaviour
# changes on purpose, and read the change of every file it rewrites before committing it. Never
# run it to make a failing golden test pass: a failing golden run says that the program changed.
#
# To add a run: write tests/golden/NAME.golden with its comment, its "argument" lines and its
# "stdin" line, add NAME to the table in tests/end_to_end/golden_test.cpp, then run this with NAME.
#
# Usage: tools/record-golden.sh [NAME...]   (no name: every run in the table)
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build.sh build >/dev/null
filter='Recorded/GoldenRun.MatchesItsRecording/*'
if [ $# -gt 0 ]; then
    filter=$(printf 'Recorded/GoldenRun.MatchesItsRecording/%s:' "$@")
fi
# The test records instead of comparing when this is set; it then reports each run as skipped.
WIRESCAPE_RECORD_GOLDEN=1 build/test_end_to_end --gtest_filter="$filter" --gtest_brief=1
git status --short tests/golden

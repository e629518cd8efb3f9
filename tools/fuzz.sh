#!/usr/bin/env bash
# Builds the libFuzzer harnesses of tests/fuzz/ with clang into build-fuzz/ and runs each one:
#   tools/fuzz.sh [SECONDS]     each harness for SECONDS (default 60)
#   tools/fuzz.sh --runs=N      each harness for N inputs (what tools/test.sh does)
# A harness starts from its seeds in tests/fuzz/corpus/NAME/; the inputs it finds that reach new
# code are kept in build-fuzz/corpus/NAME/, outside the tree, and the next run goes on from them
# (with --runs, in a scratch folder that is removed afterwards). An input that breaks a harness
# is written to build-fuzz/crashes/ and the script fails. Such an input becomes a seed file in
# tests/fuzz/corpus/NAME/ (cut down, with a short name that says what it holds), the bug it
# shows is fixed, and a test in tests/ shows the fix.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-fuzz
if [[ "${1:-}" == --runs=* ]]; then
    # The same inputs every time, from the seeds alone, so that the suite's result does not
    # depend on what earlier runs found.
    limit=(-runs="${1#--runs=}" -seed=1)
    found=$(mktemp -d)
    trap 'rm -rf "$found"' EXIT
else
    limit=(-max_total_time="${1:-60}")
    found=$build/corpus
fi

bash tools/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DWIRESCAPE_FUZZERS=ON \
    -DWIRESCAPE_TESTS=OFF -DWIRESCAPE_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target fuzzers

mkdir -p "$build/crashes"
for corpus in tests/fuzz/corpus/*/; do
    name=$(basename "$corpus")
    mkdir -p "$found/$name"
    echo "fuzz_$name: ${limit[*]}"
    # The first folder takes the new inputs; the seeds are only read. Without -print_final_stats
    # the run count is not shown; with it, the last lines say how many inputs ran.
    ASAN_OPTIONS=abort_on_error=1:detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        "$build/tests/fuzz/fuzz_$name" "${limit[@]}" -print_final_stats=1 -timeout=10 \
        -artifact_prefix="$build/crashes/$name-" "$found/$name" "$corpus" \
        >"$build/fuzz_$name.log" 2>&1 || {
        tail -n 40 "$build/fuzz_$name.log"
        echo "fuzz_$name found a fault; the input is in $build/crashes/" >&2
        exit 1
    }
    grep -E '^stat::number_of_executed_units|^Done' "$build/fuzz_$name.log" || true
done

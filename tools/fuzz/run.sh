#!/bin/sh
# Builds the libFuzzer harnesses with Debian's clang and runs each for SECONDS (default 240) on
# its own corpus, seeded by the harness itself. Inputs that fail land in build-fuzz/findings.
#     tools/fuzz/run.sh [SECONDS]
set -e
seconds=${1:-240}
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build-fuzz
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DKP_FUZZ=ON -DKP_BUILD_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"
export LSAN_OPTIONS=suppressions=$root/tools/fuzz/lsan.supp
mkdir -p "$build/findings"
status=0
for source in "$root"/tools/fuzz/fuzz_*.cpp; do
    name=$(basename "$source" .cpp)
    corpus=$build/corpus/${name#fuzz_}
    mkdir -p "$corpus"
    KP_FUZZ_WRITE_SEEDS=$corpus "$build/$name" >/dev/null 2>&1
    echo "== $name for $seconds s"
    "$build/$name" "$corpus" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
        -artifact_prefix="$build/findings/$name-" -print_final_stats=1 2>"$build/$name.log" || status=1
    tail -n 12 "$build/$name.log" | grep -E "stat::number_of_executed_units|SUMMARY|ERROR" || true
done
exit $status

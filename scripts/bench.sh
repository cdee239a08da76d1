#!/usr/bin/env bash
# Installs what is missing, builds the benchmarks (optimised, with symbols for a profiler)
# into build-bench and runs them; writes docs/performance.md. Data files of 1,000, 10,000
# and 100,000 records per notebook are made once into build-bench/bench-cache.
# Extra arguments go to the benchmark program, e.g. --sizes=1000,10000 or
# --benchmark_filter=search (with --markdown=FILE to leave docs/performance.md as it is).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_TYPE=RelWithDebInfo BUILD_TARGET=qelvar_bench scripts/setup.sh build-bench -DQELVAR_BENCH=ON
export QT_QPA_PLATFORM=offscreen
exec build-bench/bench/qelvar_bench --cache=build-bench/bench-cache --markdown=docs/performance.md "$@"

#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz, then runs each one for a
# bounded time over its seed corpus.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# SECONDS per target (default 60, or FUZZ_SECONDS); targets default to all
# five. New inputs that grow coverage go to build-fuzz/corpus/<target>/, not
# into the repository's seeds. A crash stops the run and leaves its input in
# build-fuzz/crashes/<target>/; keep it as a regression case in
# tests/reliability/regressions/<target>/. FUZZ_ARGS adds libFuzzer flags,
# e.g. FUZZ_ARGS=-max_len=200000 for inputs far longer than the default.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-${FUZZ_SECONDS:-60}}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(y4m_reader script parameters report_log block_log)

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all -g"
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DVANTRICE_FUZZ=ON -DVANTRICE_TESTS=OFF -DVANTRICE_BENCH=OFF >/dev/null
cmake --build build-fuzz -j8 --target $(printf 'fuzz_%s ' "${targets[@]}")

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
status=0
for t in "${targets[@]}"; do
  work=build-fuzz/corpus/$t
  crashes=build-fuzz/crashes/$t
  mkdir -p "$work" "$crashes"
  dict=()
  [ -f "fuzz/dict/$t.dict" ] && dict=(-dict="fuzz/dict/$t.dict")
  echo "== fuzz_$t for ${seconds}s"
  if ! build-fuzz/fuzz/fuzz_$t -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$crashes/" "${dict[@]}" ${FUZZ_ARGS:-} "$work" "fuzz/corpus/$t" \
      2>build-fuzz/fuzz_$t.log; then
    status=1
    tail -n 40 build-fuzz/fuzz_$t.log
    echo "fuzz_$t found a problem; its input is in $crashes/"
  else
    grep -E '^stat::(number_of_executed_units|peak_rss_mb)|cov:' build-fuzz/fuzz_$t.log | tail -n 3
  fi
done
exit $status

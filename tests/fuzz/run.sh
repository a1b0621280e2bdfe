#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs each from a corpus seeded from the tests'
# own tables.
#   tests/fuzz/run.sh                          60 s per target, as CI runs it
#   FUZZ_SECONDS=3600 tests/fuzz/run.sh        the long run
#   FUZZ_TARGETS="reply" tests/fuzz/run.sh     some of the targets
# A finding stops the run with the fuzzer's report; the input that caused it is left in
# build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/../.."

tools/install-missing.sh clang libclang-rt-14-dev cmake ninja-build qt6-base-dev libssl-dev python3

BUILD_DIR=${BUILD_DIR:-build-fuzz}
SECONDS_EACH=${FUZZ_SECONDS:-60}
TARGETS=${FUZZ_TARGETS:-listing reply mask}

CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DQM_SANITIZE=fuzz -DQM_BUILD_TESTS=OFF \
  -DQM_BUILD_DESIGNER_PLUGIN=OFF -DQM_WERROR="${WERROR:-OFF}" >/dev/null
for target in $TARGETS; do
  cmake --build "$BUILD_DIR" --target "${target}_fuzz" ${JOBS:+-j "$JOBS"}
done

mkdir -p "$BUILD_DIR/findings"
for target in $TARGETS; do
  corpus="$BUILD_DIR/corpus/$target"
  python3 tests/fuzz/seed_corpus.py "$target" "$corpus"
  # -timeout: an input that takes a second is a hang to report; -rss_limit_mb: one that takes
  # 2 GB is a bloat to report.
  log="$BUILD_DIR/findings/$target.log"
  status=0
  QT_QPA_PLATFORM=offscreen "$BUILD_DIR/tests/fuzz/${target}_fuzz" -max_total_time="$SECONDS_EACH" \
    -timeout=1 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
    -artifact_prefix="$BUILD_DIR/findings/${target}-" "$corpus" >"$log" 2>&1 || status=$?
  # The progress lines are many; the report and the final statistics are what a reader needs.
  grep -v -E '^#[0-9]+|# Uses: ' "$log" | tail -n 30
  [ "$status" -eq 0 ] || { echo "fuzz target $target found a fault (log: $log)"; exit 1; }
done
echo "fuzz targets ran clean: $TARGETS ($SECONDS_EACH s each)"

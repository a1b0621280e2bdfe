#!/usr/bin/env bash
# Runs the built suite (build/, as ./build.sh leaves it) with the clock moved to days that have
# broken date-dependent tests before: a day in January, June, July (months whose capital J reaches
# left of its column) and December, at hours near midnight and noon.
#   tools/test-on-dates.sh
#   DATES="2028-02-29 12:00:00" tools/test-on-dates.sh
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-missing.sh faketime

BUILD_DIR=${BUILD_DIR:-build}
DATES=${DATES:-"2027-01-15 10:00:00;2027-06-03 23:30:00;2027-07-21 00:10:00;2027-12-09 13:45:00"}
IFS=';' read -r -a dates <<<"$DATES"
for date in "${dates[@]}"; do
  echo "--- the suite on $date"
  # The clock ticks on from the date; timers keep real time. File times are left as the disk
  # holds them, so that the times tests give their files and what build tools compare stay
  # unshifted.
  NO_FAKE_STAT=1 FAKETIME_DONT_FAKE_MONOTONIC=1 faketime -f "@$date" \
    ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)"
done

#!/usr/bin/env bash
# Sets up a Debian machine for the project, builds it and runs the test suite.
#   ./build.sh                    release build with tests in build/
#   SANITIZE=address ./build.sh   AddressSanitizer + UndefinedBehaviorSanitizer, in build-address/
#   SANITIZE=thread ./build.sh    ThreadSanitizer, in build-thread/
#   BENCH=ON ./build.sh           also builds the benchmarks
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(cmake g++ ninja-build pkg-config qt6-base-dev qt6-tools-dev libgtest-dev libgmock-dev
          libbenchmark-dev libssl-dev python3 python3-pyftpdlib vsftpd curl clang-format)

missing=()
for package in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  # Installing vsftpd would start the system service on port 21; the tests start their own.
  if [ ! -e /usr/sbin/policy-rc.d ]; then
    printf '#!/bin/sh\nexit 101\n' | $SUDO tee /usr/sbin/policy-rc.d >/dev/null
    $SUDO chmod +x /usr/sbin/policy-rc.d
  fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi

SANITIZE=${SANITIZE:-}
BUILD_DIR=${BUILD_DIR:-build${SANITIZE:+-$SANITIZE}}
cmake -S . -B "$BUILD_DIR" -G Ninja -DQM_SANITIZE="$SANITIZE" -DQM_BUILD_BENCH="${BENCH:-ON}" >/dev/null
cmake --build "$BUILD_DIR"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)"

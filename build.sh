#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (only those missing), configures
# and builds with Ninja, and runs the whole suite with ctest, one test per core.
#   ./build.sh                    optimized build with debug info (RelWithDebInfo), the tests and
#                                 the benchmarks, in build/
#   SANITIZE=address ./build.sh   AddressSanitizer + UndefinedBehaviorSanitizer, in build-address/
#   SANITIZE=thread ./build.sh    ThreadSanitizer, in build-thread/
#   BENCH=OFF ./build.sh          leaves the benchmarks out
#   WERROR=ON ./build.sh          fails on any compiler warning, as CI does
#   BUILD_DIR=DIR ./build.sh      builds in DIR instead
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(cmake g++ ninja-build pkg-config qt6-base-dev qt6-tools-dev libgtest-dev libgmock-dev
          libbenchmark-dev libssl-dev openssl python3 python3-pyftpdlib python3-openssl vsftpd curl
          clang-format qtkeychain-qt6-dev gnome-keyring dbus-daemon xvfb xdotool
          libssh-dev openssh-server openssh-client)

tools/install-missing.sh "${PACKAGES[@]}"

SANITIZE=${SANITIZE:-}
BUILD_DIR=${BUILD_DIR:-build${SANITIZE:+-$SANITIZE}}
cmake -S . -B "$BUILD_DIR" -G Ninja -DQM_SANITIZE="$SANITIZE" -DQM_BUILD_BENCH="${BENCH:-ON}" \
  -DQM_WERROR="${WERROR:-OFF}" >/dev/null
cmake --build "$BUILD_DIR"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)"

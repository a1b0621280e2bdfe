#!/usr/bin/env bash
# Builds ftpbrowse and opens it on a sample FTP server of its own, on 127.0.0.1 and a free port,
# serving a generated tree. Without a display it writes a screenshot instead. Closing the window
# stops the server.
#   ./browse.sh                 browse as the user "browse", who may write
#   SCREENSHOT=FILE ./browse.sh write FILE (PNG) after the first listing instead of browsing
set -euo pipefail
cd "$(dirname "$0")"

# The build, and the screenshot of a machine without a display, stay out of the checkout.
BUILD_DIR=${BUILD_DIR:-build-browse}
# FTPBROWSE=PROGRAM uses a browser built before (the tests do) instead of installing and building.
browser=${FTPBROWSE:-}
if [ -z "$browser" ]; then
  PACKAGES=(cmake g++ ninja-build pkg-config qt6-base-dev qtkeychain-qt6-dev libssl-dev python3
            python3-pyftpdlib)
  tools/install-missing.sh "${PACKAGES[@]}"
  cmake -S . -B "$BUILD_DIR" -G Ninja -DQM_BUILD_TESTS=OFF -DQM_BUILD_BENCH=OFF >/dev/null
  cmake --build "$BUILD_DIR" --target ftpbrowse
  browser=$BUILD_DIR/apps/ftpbrowse/ftpbrowse
fi

# The Debian interpreter, which has the Debian python3-pyftpdlib package.
PYTHON=/usr/bin/python3
work=$(mktemp -d)
server=""
stop_server() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true # its status is the signal's; the browser's counts
  fi
  rm -rf "$work"
}
trap stop_server EXIT
# A closed terminal or Ctrl-C ends the script through its exit, which stops the server too.
trap 'exit 1' HUP INT TERM

# A fresh password for this run only; it travels in the environment, never on a command line.
password=$($PYTHON -c 'import secrets; print(secrets.token_urlsafe(18))')
mkdir "$work/root"
echo "Starting the sample FTP server (a tree with 10,000 files in /many takes a moment)"
FTPBROWSE_PASSWORD=$password $PYTHON apps/ftpbrowse/sample_server.py --make-tree \
  --root "$work/root" --port-file "$work/port" >"$work/server.log" 2>&1 &
server=$!
for _ in $(seq 300); do
  [ -s "$work/port" ] || ! kill -0 "$server" 2>/dev/null && break
  sleep 0.1
done
if [ ! -s "$work/port" ]; then
  echo "The sample FTP server did not start:" >&2
  cat "$work/server.log" >&2
  exit 1
fi
port=$(cat "$work/port")
url="ftp://browse@127.0.0.1:$port/"
echo "Sample FTP server at $url"
# A password made for this run and this loopback server only, shown so that Connect... can be
# tried on it; it ends with the server.
echo "  To try Connect...: host 127.0.0.1, port $port, user browse, password $password"

# The local pane opens on a small folder made for the run, beside the server's tree but kept
# after it (what is downloaded there stays): the window shows no folder of the machine's own.
local=$(mktemp -d -t ftpbrowse-local.XXXXXX)
mkdir -p "$local/Downloads" "$local/Projects"
printf 'Files dragged here from the server land in this folder.\n' >"$local/notes.txt"
printf 'ftpbrowse sample plan\n' >"$local/Projects/plan.txt"
printf '#!/bin/sh\necho hello\n' >"$local/hello.sh"
echo "  The local pane shows $local"

screenshot=${SCREENSHOT:-}
if [ -z "$screenshot" ] && [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  mkdir -p "$BUILD_DIR"
  screenshot=$BUILD_DIR/ftpbrowse-screenshot.png
  echo "No display here: writing a screenshot of the window to $screenshot instead"
fi
if [ -n "$screenshot" ]; then
  FTPBROWSE_PASSWORD=$password "$browser" "$url" --local "$local" --screenshot "$screenshot"
else
  FTPBROWSE_PASSWORD=$password "$browser" "$url" --local "$local"
fi

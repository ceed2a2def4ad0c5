#!/usr/bin/env bash
# Sets up, builds every test with the sanitizers and runs them all under CTest. A private CUPS
# server with a PDF queue and a private X display with a window manager run for the length of the
# run, so printing and windows are tested for real. Qt headers outside the platform layer, and
# includes against the layers, fail the run before anything is built.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh --test
tools/check-qt-includes.sh
tools/check-layers.sh
build=build-test
cmake -S . -B "$build" -DKP_SANITIZE=ON -DKP_BUILD_TESTS=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build" -j"$(nproc)"
stops=()
trap 'for stop in "${stops[@]}"; do "$stop"; done' EXIT
if [ -x tools/cups-test-server.sh ]; then
    # shellcheck source=/dev/null
    source tools/cups-test-server.sh
    kp_cups_start
    stops+=(kp_cups_stop)
fi
# The screen tests' own X display with a window manager; the other tests stay offscreen.
if [ -x tools/screen-test-server.sh ]; then
    # shellcheck source=/dev/null
    source tools/screen-test-server.sh
    kp_screen_start
    stops+=(kp_screen_stop)
fi
cd "$build"
ctest --output-on-failure -j"$(nproc)"

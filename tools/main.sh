#!/usr/bin/env bash
# Sets up, builds and runs the main example; its output goes to out/.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
build=build-main
cmake -S . -B "$build" -DKP_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target kpdemo
mkdir -p out
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/kpdemo" out

#!/usr/bin/env bash
# Sets up, builds the program, the simulated module (modemsim) and the
# flashing-tool stand-in, and starts the program. They are built in build/,
# the tree that scripts/test.sh and every command of the README use, with one
# job per processor as there, so nothing is built twice.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$root/build" -j "$(nproc)" --target quillon modemsim_cli flashtool_standin
exec "$root/build/app/quillon" "$@"

#!/usr/bin/env bash
# Sets up, builds and runs every test, then does it again with ASan and UBSan.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
export QT_QPA_PLATFORM=offscreen
jobs="$(nproc)"

echo "== Tests =="
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$root/build" -j "$jobs"
ctest --test-dir "$root/build" --output-on-failure -j "$jobs" --timeout 300

# Bounded libFuzzer runs (clang, ASan + UBSan): the SMS PDU decoder, and the
# command-file readers with the writer's round trip.
"$root/scripts/fuzz-pdu.sh"
"$root/scripts/fuzz-commands.sh"

echo "== Tests with AddressSanitizer and UndefinedBehaviorSanitizer =="
cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DVANTOREL_SANITIZE=ON -DVANTOREL_BUILD_BENCH=OFF
cmake --build "$root/build-asan" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs" --timeout 600

# The soak: a minute of a bench day (the real program under ASan and UBSan
# against a misbehaving module over a failing port) with a fixed seed
# (docs/RELIABILITY.md).
"$root/scripts/soak.sh" 1 20261217

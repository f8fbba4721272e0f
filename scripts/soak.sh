#!/usr/bin/env bash
# A bench day in minutes: the real program (main dialog offscreen, built with
# AddressSanitizer and UndefinedBehaviorSanitizer) against a misbehaving
# simulated module over a failing port, in a seeded random order of steps.
#   scripts/soak.sh [minutes] [seed]      (defaults: 1 minute, seed 1)
# On a failure it prints the seed and the step, and exits non-zero.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
minutes="${1:-1}"
seed="${2:-1}"
build="${SOAK_BUILD_DIR:-$root/build-asan}"
"$root/scripts/setup.sh"

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DVANTOREL_SANITIZE=ON -DVANTOREL_BUILD_BENCH=OFF
fi
cmake --build "$build" -j "$(nproc)" --target quillon_soak

echo "== Soak: $minutes minute(s), seed $seed =="
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
if ! "$build/tests/soak/quillon_soak" --minutes "$minutes" --seed "$seed"; then
  echo "soak failed: repeat it with scripts/soak.sh $minutes $seed" >&2
  exit 1
fi

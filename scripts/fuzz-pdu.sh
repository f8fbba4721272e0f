#!/usr/bin/env bash
# Builds the SMS PDU codec's libFuzzer target (decoder on any text, encoder
# round trips) with clang and runs it from the checked-in corpus for a bounded
# time. Fails when the fuzzer finds a crash or a broken round trip.
# PDU_FUZZ_SECONDS sets the time (default 45).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${PDU_FUZZ_SECONDS:-45}"
out="$root/build-fuzz"
mkdir -p "$out"

echo "== SMS PDU codec fuzzing (${seconds} s) =="
clang++ -std=c++20 -O1 -g -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I "$root/sim/pdu" \
  "$root/sim/pdu/GsmAlphabet.cpp" "$root/sim/pdu/SmsPdu.cpp" "$root/sim/pdu/SmsPduEncode.cpp" \
  "$root/sim/pdu/fuzz/DecodeFuzz.cpp" \
  -o "$out/pdu_decode_fuzz"

# New inputs go to a scratch folder; the checked-in corpus is only read.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
log="$out/pdu_decode_fuzz.log"
rc=0
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$out/pdu_decode_fuzz" "$work" "$root/sim/pdu/fuzz/corpus" \
  -max_total_time="$seconds" -max_len=1024 -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$out/" >"$log" 2>&1 || rc=$?
if [ "$rc" -ne 0 ]; then
  cat "$log"
  echo "SMS PDU codec fuzzing failed ($rc); the input is in $out/" >&2
  exit "$rc"
fi
grep -E '^(Done|stat::)' "$log"

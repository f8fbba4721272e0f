#!/usr/bin/env bash
# Builds the command-file readers' and writer's libFuzzer target with clang and
# runs it from the checked-in corpus for a bounded time. Fails when the fuzzer
# finds a crash or a round trip that does not give the same model back.
# COMMANDS_FUZZ_SECONDS sets the time (default 30).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${COMMANDS_FUZZ_SECONDS:-30}"
out="$root/build-fuzz"
mkdir -p "$out"

echo "== Command-file fuzzing (${seconds} s) =="
clang++ -std=c++20 -O1 -g -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I "$root/commands" \
  "$root/commands/CommandModel.cpp" "$root/commands/CommandTokens.cpp" \
  "$root/commands/CommandFileReader.cpp" "$root/commands/CommandFileWriter.cpp" \
  "$root/commands/fuzz/CommandFileFuzz.cpp" \
  -o "$out/command_file_fuzz"

# New inputs go to a scratch folder; the checked-in corpus is only read.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
log="$out/command_file_fuzz.log"
rc=0
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$out/command_file_fuzz" "$work" "$root/commands/fuzz/corpus" \
  -max_total_time="$seconds" -max_len=4096 -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$out/" >"$log" 2>&1 || rc=$?
if [ "$rc" -ne 0 ]; then
  cat "$log"
  echo "Command-file fuzzing failed ($rc); the input is in $out/" >&2
  exit "$rc"
fi
grep -E '^(Done|stat::)' "$log"

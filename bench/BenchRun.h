#pragma once
// How every benchmark program runs what its command line picked, and its
// exit status: a script that asked for a run must not take "nothing ran"
// (a filter that matched no benchmark, an argument not understood) for 0.

#include <benchmark/benchmark.h>

#include <cstdio>

namespace bench_run {

// Runs (or lists) the benchmarks picked: how many, 0 when none matched the
// filter, -1 when an argument was not understood (both said on stderr).
inline long RunPicked(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return -1;
  const size_t picked = benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return static_cast<long>(picked);
}

// The status of a benchmark that prints figures and no verdict: 0 once
// something ran.
inline int Main(int argc, char** argv) {
  const long picked = RunPicked(argc, argv);
  if (picked == 0) std::fprintf(stderr, "Nothing ran: no benchmark matched the filter.\n");
  return picked > 0 ? 0 : 1;
}

}  // namespace bench_run

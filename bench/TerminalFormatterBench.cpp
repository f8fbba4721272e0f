// Received-data formatter throughput against `xxd -p` of the same bytes in
// the same run. Ours makes Text-pane pieces (folding, time prefixes), Hex-pane
// pieces and log lines; xxd makes only hex. ratio = ours in bytes per second
// / xxd in bytes per second: at least 1.0 is the goal.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "BenchRun.h"
#include "ReceivedDataFormatter.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
// 64 MiB, the exact length of the traffic, so both sides process the same number of bytes.
constexpr size_t kTraffic = 64u << 20;

// Recorded-looking module traffic: answer lines with echoes and URCs, and
// every few kilobytes a stretch of binary (a file or PDU transfer).
const std::string& Traffic() {
  // Built on the first call and then shared, so the file given to xxd and the formatter's input
  // hold the same bytes.
  static const std::string data = [] {
    std::string s;
    // The last round may overshoot by at most 40 lines of 67 bytes plus 2559 binary bytes, 5239 in
    // all, so the slack avoids a reallocation.
    s.reserve(kTraffic + 8192);
    // The fixed seed gives the same traffic in every run, which keeps results comparable.
    std::mt19937 rng(7);
    const char* lines[] = {"AT+CSQ\r\r\n+CSQ: 18,99\r\n\r\nOK\r\n",
                           "\r\n+CREG: 0,1\r\n",
                           "AT+COPS?\r\r\n+COPS: 0,0,\"Operator Name\",7\r\n\r\nOK\r\n",
                           "\r\n+CMTI: \"SM\",3\r\n",
                           "AT+CGDCONT?\r\r\n+CGDCONT: 1,\"IP\",\"internet.apn\",\"0.0.0.0\",0,0\r\n\r\nOK\r\n"};
    while (s.size() < kTraffic) {
      for (int i = 0; i < 40; ++i) s += lines[rng() % 5];
      const size_t bin = 512 + rng() % 2048;
      for (size_t i = 0; i < bin; ++i) s += static_cast<char>(rng());
    }
    // Cuts the overshoot, possibly in the middle of a line or a binary stretch.
    s.resize(kTraffic);
    return s;
  }();
  return data;
}

std::string TrafficFile() {
  static const std::string path = [] {
    std::string p = "/tmp/terminal_bench_traffic_" + std::to_string(::getpid()) + ".bin";
    std::FILE* f = std::fopen(p.c_str(), "wb");
    std::fwrite(Traffic().data(), 1, Traffic().size(), f);
    std::fclose(f);
    // atexit takes a plain function pointer, so the lambda can't capture p and builds the path
    // again from the process id.
    std::atexit([] { std::remove(("/tmp/terminal_bench_traffic_" + std::to_string(::getpid()) + ".bin").c_str()); });
    return p;
  }();
  return path;
}

// Seconds for `xxd -p file > /dev/null`; negative when xxd cannot run.
double RunXxd(const std::string& file) {
  const char* candidates[] = {"/usr/bin/xxd", "/bin/xxd"};
  const char* xxd = nullptr;
  for (const char* c : candidates)
    if (::access(c, X_OK) == 0) xxd = c;
  if (!xxd) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>(xxd), const_cast<char*>("-p"), const_cast<char*>(file.c_str()), nullptr};
  // The time covers starting the process, its reading of the file and its exit.
  const auto t0 = Clock::now();
  pid_t pid;
  if (posix_spawn(&pid, xxd, &fa, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  const double secs = std::chrono::duration<double>(Clock::now() - t0).count();
  posix_spawn_file_actions_destroy(&fa);
  // A non-zero exit or death by a signal also counts as a failed run.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? secs : -1;
}

// Returns the seconds taken to format the whole traffic in pieces of block bytes. block must be
// above 0, or the loop would never advance.
double RunFormatter(size_t block) {
  const std::string& data = Traffic();
  // One formatter serves all blocks, since a line can be split between two of them.
  CReceivedDataFormatter f;
  FormattedBlock out;
  FormatterSettings s;
  s.timeStampIn = s.hexView = s.logging = true;
  const LocalTime t{2023, 2, 9, 14, 5, 7, 123};
  size_t produced = 0;
  const auto t0 = Clock::now();
  for (size_t at = 0; at < data.size(); at += block) {
    out.Clear();
    f.Format(data.data() + at, std::min(block, data.size() - at), s, "AT+CSQ\r", t, out);
    produced += out.text.size() + out.hex.size() + out.log.size();
  }
  benchmark::DoNotOptimize(produced);
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_FormatterVsXxd(benchmark::State& state) {
  const size_t block = static_cast<size_t>(state.range(0));
  // Creates the traffic and its file before the loop, so neither falls into a measured time.
  const std::string file = TrafficFile();
  double ours = 0, ref = 0;
  for (auto _ : state) {
    const double x = RunXxd(file);
    if (x < 0) {
      state.SkipWithError("xxd not found (install the xxd package)");
      return;
    }
    const double o = RunFormatter(block);
    // Only the formatter's seconds count as the iteration's time; xxd's go into ref alone.
    state.SetIterationTime(o);
    ours += o;
    ref += x;
  }
  const double mb = static_cast<double>(kTraffic) / (1 << 20);
  state.counters["ours_MiBps"] = mb * state.iterations() / ours;
  state.counters["xxd_MiBps"] = mb * state.iterations() / ref;
  // With equal byte counts the speed ratio is the inverse time ratio: 0.4 s for xxd against 0.2 s
  // for ours gives 2.0.
  state.counters["ratio"] = ref / ours;
  state.SetBytesProcessed(static_cast<int64_t>(kTraffic) * state.iterations());
}
// Feeds the formatter 4 KiB and 64 KiB blocks, which makes 16384 and 1024 Format calls per pass.
BENCHMARK(BM_FormatterVsXxd)->Arg(4096)->Arg(65536)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return bench_run::Main(argc, argv); }

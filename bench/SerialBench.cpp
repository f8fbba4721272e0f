// Serial device benchmarks over a pseudo-terminal fed by the simulated
// module. Each reports our figure, a reference measured in the same run on
// the same kind of pseudo-terminal, and their ratio.
//
//   ./build/bench/bench_serial

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "AtChannel.h"
#include "BenchRun.h"
#include "ModemSim.h"
#include "Serial.h"

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

int OpenRaw(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  termios t{};
  tcgetattr(fd, &t);
  cfmakeraw(&t);
  tcsetattr(fd, TCSANOW, &t);
  return fd;
}

CChnlConfig SerialConfig(const std::string& port) {
  CChnlConfig cfg;
  cfg.ChnlType = kChnlSerial;
  cfg.ChnlPort = port;
  cfg.ChnlSpeed = "921600";
  cfg.ChnlFormat = "N81";
  cfg.ChnlFlow = "N";
  return cfg;
}

constexpr size_t kBulk = 64u << 20;

const std::string& BulkData() {
  static const std::string data = [] {
    std::string s(kBulk, '\0');
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>('0' + i % 64);
    return s;
  }();
  return data;
}

// Reference: poll() and read() straight from the slave side.
double PlainBulkSeconds() {
  modemsim::ModemSim sim;
  sim.Start();
  int fd = OpenRaw(sim.SlavePath());
  std::vector<char> buf(1u << 20);
  auto t0 = Clock::now();
  sim.Inject(BulkData());
  size_t got = 0;
  while (got < kBulk) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) break;
    ssize_t n = read(fd, buf.data(), buf.size());
    if (n > 0) got += static_cast<size_t>(n);
  }
  double s = std::chrono::duration<double>(Clock::now() - t0).count();
  close(fd);
  return got == kBulk ? s : 1e9;
}

// Ours: the serial device's thread fills the ring, the caller reads it.
double ChannelBulkSeconds() {
  modemsim::ModemSim sim;
  sim.Start();
  CAtChannel ch(SerialConfig(sim.SlavePath()));
  if (!ch.IsOpen()) return 1e9;
  std::vector<char> buf(1u << 20);
  auto t0 = Clock::now();
  sim.Inject(BulkData());
  size_t got = 0;
  while (got < kBulk) {
    int n = ch.Read(buf.data(), static_cast<int>(buf.size()));
    if (n > 0)
      got += static_cast<size_t>(n);
    else if (ch.WaitRx(1000) < 0)
      break;
  }
  double s = std::chrono::duration<double>(Clock::now() - t0).count();
  return got == kBulk ? s : 1e9;
}

void BM_BulkReceive64MiB(benchmark::State& state) {
  BulkData();
  double ours = 0, ref = 0;
  for (auto _ : state) {
    ref = PlainBulkSeconds();
    ours = ChannelBulkSeconds();
  }
  state.counters["MiB_per_s"] = 64 / ours;
  state.counters["ref_MiB_per_s"] = 64 / ref;
  state.counters["ratio"] = ref / ours;  // goal: >= 0.8
}
BENCHMARK(BM_BulkReceive64MiB)->Iterations(3)->Unit(benchmark::kMillisecond);

constexpr int kRoundTrips = 2000;

// Reads from fd until text has come (bounded).
void ReadUntil(int fd, std::string& got, const char* text) {
  char buf[256];
  while (got.find(text) == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) return;
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) got.append(buf, static_cast<size_t>(n));
  }
}

// "AT\r" to "OK": ours (Write, then WaitFor through the serial device)
// against a plain write/poll/read on the slave side of a second module.
// The samples alternate so that both see the same load.
void BM_AtRoundTrip(benchmark::State& state) {
  double ours = 0, ref = 0;
  for (auto _ : state) {
    modemsim::ModemSim refSim, ourSim;
    for (auto* sim : {&refSim, &ourSim}) {
      sim->UpdateState([](modemsim::SimState& s) { s.echo = false; });
      sim->Start();
    }
    int fd = OpenRaw(refSim.SlavePath());
    CAtChannel ch(SerialConfig(ourSim.SlavePath()));
    if (!ch.IsOpen()) {
      state.SkipWithError("channel not open");
      return;
    }
    std::vector<double> refNs, ourNs;
    for (int i = 0; i < kRoundTrips; ++i) {
      std::string got;
      auto t0 = Clock::now();
      if (write(fd, "AT\r", 3) != 3) break;
      ReadUntil(fd, got, "OK");
      refNs.push_back(std::chrono::duration<double, std::nano>(Clock::now() - t0).count());
      ReadUntil(fd, got, "OK\r\n");

      t0 = Clock::now();
      ch.Write("AT\r");
      int r = ch.WaitFor("OK", 5000);
      ourNs.push_back(std::chrono::duration<double, std::nano>(Clock::now() - t0).count());
      benchmark::DoNotOptimize(r);
      ch.WaitFor("OK\r\n", 5000);
      ch.RxFlush();
    }
    close(fd);
    ours = Median(ourNs);
    ref = Median(refNs);
  }
  state.counters["median_us"] = ours / 1000;
  state.counters["ref_median_us"] = ref / 1000;
  state.counters["ratio"] = ours / ref;  // goal: <= 1.5
}
BENCHMARK(BM_AtRoundTrip)->Iterations(1)->Unit(benchmark::kMillisecond);

// CPU time of the I/O thread of an open, silent port over 5 s, against the
// wall time of one core over the same 5 s.
void BM_IdleCost(benchmark::State& state) {
  double fraction = 0;
  for (auto _ : state) {
    modemsim::ModemSim sim;
    sim.SetSilent(true);
    sim.Start();
    CSerial dev(sim.SlavePath(), 32768);
    clockid_t cid;
    if (!dev.IsInited() || pthread_getcpuclockid(dev.IoThreadHandle(), &cid) != 0) {
      state.SkipWithError("no I/O thread");
      return;
    }
    auto cpu = [&] {
      timespec ts{};
      clock_gettime(cid, &ts);
      return ts.tv_sec + ts.tv_nsec / 1e9;
    };
    const double c0 = cpu();
    const auto w0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const double wall = std::chrono::duration<double>(Clock::now() - w0).count();
    fraction = (cpu() - c0) / wall;
  }
  state.counters["cpu_percent_of_core"] = fraction * 100;
  state.counters["ratio"] = fraction;  // goal: < 0.005
}
BENCHMARK(BM_IdleCost)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench_run::Main(argc, argv); }

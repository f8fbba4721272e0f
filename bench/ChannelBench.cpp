// Channel benchmarks. Each reports its own time, the reference's time from
// the same run, and ratio = how our figure compares against the reference
// (for latency ours/reference, lower is better; for throughput
// ours/reference in bytes per second, higher is better).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "AtChannel.h"
#include "BenchRun.h"
#include "TestDevice.h"

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// A thread that does one job each time it is asked, like a device thread
// woken by its port.
class Pinger {
 public:
  explicit Pinger(std::function<void()> job) : m_job(std::move(job)), m_t([this] { Run(); }) {}
  ~Pinger() {
    {
      std::lock_guard<std::mutex> lk(m_mu);
      m_stop = true;
    }
    m_cv.notify_one();
    m_t.join();
  }
  void Ask() {
    {
      std::lock_guard<std::mutex> lk(m_mu);
      ++m_asked;
    }
    m_cv.notify_one();
  }

 private:
  void Run() {
    uint64_t done = 0;
    for (;;) {
      std::unique_lock<std::mutex> lk(m_mu);
      m_cv.wait(lk, [&] { return m_stop || m_asked != done; });
      if (m_stop) return;
      done = m_asked;
      lk.unlock();
      m_job();
    }
  }
  std::function<void()> m_job;
  std::mutex m_mu;
  std::condition_variable m_cv;
  uint64_t m_asked = 0;
  bool m_stop = false;
  std::thread m_t;
};

// Reference: a bare condition-variable ping-pong between two threads.
double ReferencePingPongNs(int samples) {
  std::mutex mu;
  std::condition_variable cv;
  uint64_t answered = 0;
  Pinger pinger([&] {
    {
      std::lock_guard<std::mutex> lk(mu);
      ++answered;
    }
    cv.notify_one();
  });
  std::vector<double> ns;
  for (int i = 0; i < samples; ++i) {
    auto t0 = Clock::now();
    pinger.Ask();
    std::unique_lock<std::mutex> lk(mu);
    cv.wait(lk, [&] { return answered == static_cast<uint64_t>(i + 1); });
    ns.push_back(std::chrono::duration<double, std::nano>(Clock::now() - t0).count());
  }
  return Median(ns);
}

// Ours: the device thread puts one byte into the receive ring; WaitFor wakes.
double WaitForWakeupNs(int samples) {
  TestChannel t(nullptr);
  TestDevice& dev = t.dev();
  Pinger pinger([&] { dev.Receive("K"); });
  std::vector<double> ns;
  for (int i = 0; i < samples; ++i) {
    auto t0 = Clock::now();
    pinger.Ask();
    int r = t.ch().WaitFor("K", 5000);
    ns.push_back(std::chrono::duration<double, std::nano>(Clock::now() - t0).count());
    benchmark::DoNotOptimize(r);
    t.ch().RxFlush();
  }
  return Median(ns);
}

void BM_WakeupLatency(benchmark::State& state) {
  double ours = 0, ref = 0;
  for (auto _ : state) {
    ref = ReferencePingPongNs(2000);
    ours = WaitForWakeupNs(2000);
  }
  state.counters["median_ns"] = ours;
  state.counters["ref_median_ns"] = ref;
  state.counters["ratio"] = ours / ref;  // goal: <= 3
}
BENCHMARK(BM_WakeupLatency)->Iterations(3)->Unit(benchmark::kMillisecond);

constexpr size_t kTotal = 64u << 20;
constexpr size_t kChunk = 64u << 10;

void BM_RingThroughput(benchmark::State& state) {
  std::vector<char> src(kTotal), dst(kChunk);
  for (size_t i = 0; i < kTotal; ++i) src[i] = static_cast<char>(i * 31);
  std::vector<char> mid(1u << 20);
  double oursS = 0, refS = 0;
  for (auto _ : state) {
    // Reference: the same bytes copied into a 1 MiB buffer and out again,
    // once for each direction, as memcpy alone would do it.
    auto r0 = Clock::now();
    for (int dir = 0; dir < 2; ++dir) {
      for (size_t off = 0; off < kTotal; off += kChunk) {
        std::memcpy(mid.data() + (off % mid.size()), src.data() + off, kChunk);
        std::memcpy(dst.data(), mid.data() + (off % mid.size()), kChunk);
        benchmark::DoNotOptimize(dst.data());
      }
    }
    refS = std::chrono::duration<double>(Clock::now() - r0).count();

    TestChannel t(nullptr);
    auto o0 = Clock::now();
    // Transmit: Write into the ring, the device takes it out.
    for (size_t off = 0; off < kTotal; off += kChunk) {
      t.ch().Write(src.data() + off, static_cast<int>(kChunk));
      t.dev().TxTake(dst.data(), kChunk);
      benchmark::DoNotOptimize(dst.data());
    }
    // Receive: the device puts bytes in, Read takes them out.
    for (size_t off = 0; off < kTotal; off += kChunk) {
      t.dev().RxPut(src.data() + off, kChunk);
      t.ch().Read(dst.data(), static_cast<int>(kChunk));
      benchmark::DoNotOptimize(dst.data());
    }
    oursS = std::chrono::duration<double>(Clock::now() - o0).count();
  }
  state.counters["MiB_per_s"] = 2 * 64 / oursS;
  state.counters["ref_MiB_per_s"] = 2 * 64 / refS;
  state.counters["ratio"] = refS / oursS;  // goal: >= 0.5
}
BENCHMARK(BM_RingThroughput)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench_run::Main(argc, argv); }

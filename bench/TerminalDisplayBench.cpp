// The shown terminal under load: the simulated module streams 1 MB/s of
// text for 10 s (--rate=BYTES_PER_SECOND, --seconds=N to change them;
// --scrollback=LINES sets the panes' bound, 100,000 by default)
// through the serial device and the channel into ShowReceivedData (Text and
// Hex panes and logging on). Reports the user-interface thread's longest stall (the
// worst lateness of a 10 ms repeating timer) against the 100 ms goal as
// stall_ratio (below 1 is good), the bytes missing from the log file
// (must be 0), the time the panes needed after the stream ended, the
// stream's own duration and the peak resident memory.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "BenchRun.h"
#include "CustomDlg.h"
#include "ModemSim.h"
#include "ScrollEdit.h"
#include "SimChannel.h"
#include "TerminalFakes.h"

namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

int g_seconds = 10;
size_t g_rate = 1000000;  // bytes per second
int g_scrollback = 100000;
constexpr double kStallGoalMs = 100;

std::string MakeStream() {
  std::string s;
  s.reserve(g_rate * g_seconds + 128);
  char line[128];
  for (int i = 0; s.size() < g_rate * g_seconds; ++i) {
    std::snprintf(line, sizeof line, "+CSQ: %d,99 +CREG: 0,1 +COPS: 0,0,\"Operator\",7 line %08d\r\n", i % 32, i);
    s += line;
  }
  s.resize(g_rate * g_seconds);
  s.resize(s.rfind('\n') + 1);  // ends with a whole line
  return s;
}

// Received bytes back from the log file's "<<<:  " lines.
std::string ReceivedFromLog(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  const std::string log = ss.str();
  std::string out;
  out.reserve(log.size());
  size_t at = 0;
  while (at < log.size()) {
    size_t end = log.find("\r\n", at);
    if (end == std::string::npos) end = log.size();
    const size_t mark = log.find("<<<:  ", at);
    if (mark != std::string::npos && mark < end) {
      out.append(log, mark + 6, end - mark - 6);
      out += "\r\n";
    }
    at = end + 2;
  }
  return out;
}

void BM_DisplayUnderLoad(benchmark::State& state) {
  for (auto _ : state) {
    modemsim::ModemSim sim;
    if (!sim.Start()) {
      state.SkipWithError("the simulated module did not start");
      return;
    }
    auto channel = OpenSimChannel(sim.SlavePath());
    const fs::path dir = fs::temp_directory_path() / ("terminal_load_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    FakeHost host;
    host.channel = channel;
    host.connected = true;
    host.hexView = true;
    host.timeIn = true;
    host.dataFolder = dir.string();
    host.scrollback = g_scrollback;
    FakePrompt prompt;
    auto dlg = std::make_unique<CCustomDlg>(host, &prompt);
    dlg->show();
    dlg->SetLogging(true);

    const std::string stream = MakeStream();
    std::atomic<bool> stop{false};
    std::atomic<size_t> received{0};
    std::thread receiver([&] {
      std::vector<char> buf(65536);
      while (!stop) {
        channel->WaitRx(20);
        const int n = channel->Read(buf.data(), static_cast<int>(buf.size()), false);
        if (n > 0) {
          dlg->ShowReceivedData(buf.data(), n);
          received += static_cast<size_t>(n);
        }
      }
    });

    // The module sends a slice every 10 ms from now on.
    sim.Stream(stream, g_rate);
    QElapsedTimer streaming;
    streaming.start();
    double streamSeconds = 0;

    double maxStallMs = 0;
    QElapsedTimer since;
    since.start();
    QTimer tick;
    tick.setInterval(10);
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      maxStallMs = std::max(maxStallMs, static_cast<double>(since.nsecsElapsed()) / 1e6 - 10);
      since.restart();
    });
    tick.start();
    QElapsedTimer afterStream;
    bool streamEnded = false;
    double drainMs = 0;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
      if (!streamEnded && received == stream.size()) {
        streamEnded = true;
        streamSeconds = static_cast<double>(streaming.elapsed()) / 1000;
        afterStream.start();
      }
      // Done when the panes hold the last line.
      if (streamEnded && dlg->TextPane()->document()->lastBlock().previous().text().endsWith(
                             QString::fromLatin1(stream.data() + stream.size() - 10, 8))) {
        drainMs = static_cast<double>(afterStream.elapsed());
        loop.quit();
      }
    });
    check.start(20);
    QTimer::singleShot((g_seconds + 60) * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    tick.stop();
    stop = true;
    receiver.join();
    dlg->SetLogging(false);
    const std::string logged = ReceivedFromLog(dir / "ATCommands_LogFile.log");
    size_t missing = stream.size() > logged.size() ? stream.size() - logged.size() : 0;
    if (logged != stream && missing == 0) missing = 1;  // differs somewhere
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    state.counters["max_stall_ms"] = maxStallMs;
    state.counters["stall_ratio"] = maxStallMs / kStallGoalMs;
    state.counters["missing_bytes"] = static_cast<double>(missing);
    state.counters["drain_after_stream_ms"] = drainMs;
    state.counters["peak_rss_MiB"] = static_cast<double>(ru.ru_maxrss) / 1024;
    state.counters["streamed_MB"] = static_cast<double>(stream.size()) / 1e6;
    state.counters["stream_s"] = streamSeconds;  // the module's pace: about --seconds
    state.counters["text_lines"] = dlg->TextPane()->document()->blockCount();
    state.counters["hex_lines"] = dlg->HexPane()->document()->blockCount();
    state.SetIterationTime(g_seconds);
    dlg.reset();
    fs::remove_all(dir);
  }
}
BENCHMARK(BM_DisplayUnderLoad)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  // Our own options, taken out before the benchmark library sees the rest.
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--rate=", 0) == 0)
      g_rate = std::stoul(a.substr(7));
    else if (a.rfind("--seconds=", 0) == 0)
      g_seconds = std::stoi(a.substr(10));
    else if (a.rfind("--scrollback=", 0) == 0)
      g_scrollback = std::stoi(a.substr(13));
    else
      argv[kept++] = argv[i];
  }
  argc = kept;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return bench_run::Main(argc, argv);
}

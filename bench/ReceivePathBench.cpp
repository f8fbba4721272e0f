// The receive path as the user has it: the simulated module on a
// pseudo-terminal, the real main dialog (offscreen) after a real Connect,
// its receive thread, the terminal's Text and Hex panes (Hex View and Time
// Stamp on) and its log file.
//
// The program runs in a child process of its own (this binary with
// --child=...), so that its memory and CPU time are its own; this process
// plays the module and reads the child's results.
//
//   BM_Stream/<MB/s>  the module streams text lines for --seconds (10). The
//                     module's pace against the time it took to send them
//                     (a program that reads too slowly holds the module
//                     back: on a real line its bytes would be lost), the
//                     bytes missing from the log file, the longest lateness
//                     of a 10 ms timer on the user-interface thread against
//                     the 100 ms goal (the thread takes g_serialLock every
//                     100 ms meanwhile, as a window's exchange does, and the
//                     longest wait for it is reported too; so is the part
//                     of the longest stall that the thread spent working,
//                     the rest being a loaded machine's), peak memory
//                     against the 300 MiB goal
//                     (and the memory right after Connect), and how long the
//                     Text pane needed after the last byte was sent.
//   BM_Unbroken/<kind>/<MB/s>
//                     data without a line end (binary: any byte but CR and
//                     LF; printable: hex digits) for --seconds at 1, 2 and
//                     5 MB/s (--unbroken-rates), then CR LF and 20 lines:
//                     the same goals, the log file byte-exact, and the
//                     lines after it shown within 1 s of the last byte.
//   BM_Burst/<kind>/4MB
//                     4 MB without a line end at 1 MB/s, then CR LF and 20
//                     lines, as an outside run found the window frozen.
//   BM_SlowLine/binary/50KBps
//                     one line growing at 50 KB/s for --slow-seconds (40):
//                     the worst stall of its last quarter against its
//                     first must not grow with the line.
//   BM_Latency        200 unsolicited lines 50 ms apart, each from the
//                     module's write to the Text pane; the reference is the
//                     same line into a plain read() loop on a pseudo-terminal
//                     of the same module, measured in the same run.
//   BM_Idle           CPU time of the whole program connected to a silent
//                     module for --idle-seconds (10); the reference is the
//                     same window before Connect.
//
// After the table, each benchmark's verdict against each goal over all its
// runs (ReceiveVerdicts.h: any run that failed fails it, the worst run's
// figures shown), the highest line rate up to which every rate met every
// goal, and whether every run met every goal. The status is 0 only then: a
// missed goal, a run that did not finish, or nothing run (a filter that
// matched no benchmark) gives 1.
// --rates=1,2,5,10,20 (MB/s), --unbroken-rates=1,2,5, --seconds=N,
// --slow-seconds=N, --idle-seconds=N and --hex-tab (the Hex pane in view
// instead of the Text pane) change the runs; --benchmark_filter picks.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "BenchRun.h"
#include "CustomDlg.h"
#include "GlobalLock.h"
#include "ModemSim.h"
#include "QuillonDlg.h"
#include "ReceiveVerdicts.h"
#include "ScrollEdit.h"
#include "SecretStore.h"
#include "SettingsStore.h"

extern char** environ;

namespace {

namespace rv = receive_verdicts;
using rv::kBusyGoalMs;
using rv::kIdleGoalPercent;
using rv::kLatencyMedianGoalMs;
using rv::kLatencyP99GoalMs;
using rv::kMemoryGoalMiB;
using rv::kPaceGoal;
using rv::kStallGoalMs;
constexpr int kLatencyLines = 200;
constexpr int kLatencyGapMs = 50;
constexpr int kTailLines = 20;  // ordinary lines after a stream without line ends
constexpr size_t kBurstBytes = 4000000;
constexpr size_t kBurstRate = 1000000;
constexpr size_t kSlowRate = 50000;
constexpr int kSlowParts = 4;

int g_seconds = 10;
int g_idleSeconds = 10;
int g_slowSeconds = 40;
bool g_hexTab = false;
std::vector<int> g_rates = {1, 2, 5, 10, 20};
std::vector<int> g_unbrokenRates = {1, 2, 5};
std::string g_self;

uint64_t MonoNs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

// The module's text: line i is known to both processes, so the child checks
// the log without a copy of the stream.
std::string StreamLine(int64_t i) {
  char line[128];
  std::snprintf(line, sizeof line, "+CSQ: %d,99 +CREG: 0,1 +COPS: 0,0,\"Operator\",7 line %08lld\r\n",
                static_cast<int>(i % 32), static_cast<long long>(i));
  return line;
}

// Data without a line end, known to both processes: binary is any byte but
// CR and LF (NUL among them), printable is hex digits.
std::string Unbroken(const std::string& kind, size_t bytes) {
  std::string s(bytes, '\0');
  uint64_t x = 0x9e3779b97f4a7c15ull;
  const bool binary = kind == "binary";
  for (size_t i = 0; i < bytes; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    char c = static_cast<char>(x >> 24);
    if (binary) {
      if (c == '\r' || c == '\n') c = static_cast<char>(c | 0x80);
    } else {
      c = "0123456789ABCDEF"[(x >> 24) & 15];
    }
    s[i] = c;
  }
  return s;
}

// Whole lines up to bytes; their count.
int64_t StreamLines(size_t bytes) {
  size_t total = 0;
  int64_t n = 0;
  while (total + StreamLine(n).size() <= bytes) total += StreamLine(n++).size();
  return n;
}

double MiB(long kib) { return static_cast<double>(kib) / 1024; }

// Resident memory now and at its peak, in KiB.
void Memory(long* now, long* peak) {
  std::ifstream f("/proc/self/status");
  *now = *peak = 0;
  for (std::string line; std::getline(f, line);) {
    long value = 0;
    if (std::sscanf(line.c_str(), "VmRSS: %ld", &value) == 1) *now = value;
    if (std::sscanf(line.c_str(), "VmHWM: %ld", &value) == 1) *peak = value;
  }
}

double CpuSeconds() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// CPU time of the calling thread (the user-interface thread in the child).
double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
  return v[i];
}

// ---------------------------------------------------------------------------
// The child: the program itself.

struct QuietTerminalPrompt : ITerminalPrompt {
  void Message(const std::string&) override {}
  bool AskYesNo(const std::string&) override { return false; }
  std::string AskLogFilePath(const std::string&) override { return {}; }
};

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}
void Result(const char* key, double value) { Say(std::string("result ") + key + " " + std::to_string(value)); }

// Runs the event loop for ms (real time, the program at work).
void RunFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// The longest lateness of a 10 ms repeating timer while it runs, and the
// part of it that the thread spent working (its CPU time): on a loaded
// machine the rest is time the thread was ready but not run.
class StallMeter {
 public:
  // partMs > 0: the longest lateness of each part of that length too.
  explicit StallMeter(int partMs = 0) {
    m_tick.setInterval(10);
    m_tick.setTimerType(Qt::PreciseTimer);
    m_run.start();
    QObject::connect(&m_tick, &QTimer::timeout, [this, partMs] {
      const double late = static_cast<double>(m_since.nsecsElapsed()) / 1e6 - 10;
      const double cpu = ThreadCpuSeconds();
      m_max = std::max(m_max, late);
      if (partMs > 0) {
        const size_t part = static_cast<size_t>(m_run.elapsed() / partMs);
        if (m_parts.size() <= part) m_parts.resize(part + 1, 0);
        m_parts[part] = std::max(m_parts[part], late);
      }
      m_maxBusy = std::max(m_maxBusy, std::min(late, (cpu - m_cpu) * 1000));
      m_cpu = cpu;
      m_since.restart();
    });
    m_cpu = ThreadCpuSeconds();
    m_since.start();
    m_tick.start();
  }
  double MaxMs() const { return m_max; }
  double MaxBusyMs() const { return m_maxBusy; }
  double PartMs(size_t part) const { return part < m_parts.size() ? m_parts[part] : -1; }
  void Stop() { m_tick.stop(); }

 private:
  QTimer m_tick;
  QElapsedTimer m_since, m_run;
  std::vector<double> m_parts;
  double m_cpu = 0;
  double m_max = 0, m_maxBusy = 0;
};

// Bytes of the stream missing from the log file: its "<<<:  " lines from
// the stream's first line on must be the stream's lines, in order.
int64_t MissingFromLog(const std::string& path, int64_t lines, size_t streamBytes) {
  std::ifstream f(path, std::ios::binary);
  std::string line;
  int64_t next = 0;
  size_t found = 0;
  bool broken = false;
  while (next < lines && std::getline(f, line)) {
    // "dd/mm/yyyy hh:mm:ss.mmm <<<:  text\r"
    const size_t mark = line.find("<<<:  ");
    if (mark == std::string::npos) continue;
    std::string text = line.substr(mark + 6);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    text += "\r\n";
    if (text == StreamLine(next)) {
      found += text.size();
      ++next;
    } else if (next > 0) {
      broken = true;  // a line out of order, changed or lost
      break;
    }
  }
  const int64_t missing = static_cast<int64_t>(streamBytes) - static_cast<int64_t>(found);
  return broken && missing == 0 ? 1 : missing;
}

// Bytes of a stream without line ends missing from the log file: its
// received lines (a line without an end is written in parts of 1 MiB, each
// a line of its own) joined must hold the data and then the lines after
// it, byte for byte.
int64_t MissingFromLogUnbroken(const std::string& path, const std::string& expected) {
  std::ifstream f(path, std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::string joined;
  for (size_t at = 0; at < file.size();) {
    size_t end = file.find("\r\n", at);
    if (end == std::string::npos) end = file.size();
    const size_t mark = file.find("<<<:  ", at);
    if (mark < end) joined.append(file, mark + 6, end - mark - 6);
    at = end + 2;
  }
  const size_t start = joined.find(expected.substr(0, 64));
  if (start == std::string::npos) return static_cast<int64_t>(expected.size());
  size_t same = 0;
  while (same < expected.size() && start + same < joined.size() && joined[start + same] == expected[same]) ++same;
  return static_cast<int64_t>(expected.size() - same);
}

int ChildMain(const std::map<std::string, std::string>& opt) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "bench_receive_path";
  static char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  QTemporaryDir tmp;
  FakeSettingsStore store;
  store.exists = true;
  store.values["ComPort"] = opt.at("port");
  store.values["AutoEnterPIN"] = 0;
  store.values["EnableHexTabLog"] = 1;
  store.values["TimeInMainTab"] = 1;
  RunOnlySecretStore secrets;
  RecordingPrompt prompt;
  QuietTerminalPrompt termPrompt;
  QuillonServices services = TestServices(store, secrets, prompt, tmp.path());
  services.terminalPrompt = &termPrompt;
  QDir().mkpath(services.dataFolder);
  CQuillonDlg dlg(services);
  dlg.OnInitDialog();
  const std::string mode = opt.at("child");

  if (mode == "idle") {  // the reference: the same window, not connected
    RunFor(1000);
    const double cpu0 = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    RunFor(g_idleSeconds * 500);
    Result("idle_before_connect_pct", 100 * (CpuSeconds() - cpu0) / (static_cast<double>(wall.elapsed()) / 1000));
  }

  dlg.m_btnConnect->click();
  if (!dlg.m_bConnected.load()) {
    Say("error Connect failed: " + (prompt.shown.empty() ? std::string("no message") : prompt.shown.back()));
    return 1;
  }
  dlg.m_btnAtTerminal->click();
  CCustomDlg* term = dlg.m_pCustomDlg;
  if (g_hexTab) {
    if (auto* tabs = term->findChild<QTabWidget*>(QStringLiteral("m_wndTabs"))) tabs->setCurrentIndex(1);
  }
  term->SetLogging(true);
  RunFor(500);  // Connect's last answers shown, the window painted
  long rss = 0, peak = 0;
  Memory(&rss, &peak);
  Result("rss_connected_MiB", MiB(rss));
  Say("connected");

  if (mode == "stream") {
    // kind "lines": lines streamed; otherwise burst bytes without a line
    // end, CR LF, and lines ordinary lines.
    const int64_t lines = std::stoll(opt.at("lines"));
    const size_t bytes = std::stoull(opt.at("bytes"));
    const std::string kind = opt.count("kind") ? opt.at("kind") : "lines";
    const size_t burst = opt.count("burst") ? std::stoull(opt.at("burst")) : 0;
    const int partMs = opt.count("part-ms") ? std::stoi(opt.at("part-ms")) : 0;
    const QString last = QString::fromLatin1(StreamLine(lines - 1).substr(0, StreamLine(lines - 1).size() - 2).c_str());
    // A window's exchange during the stream: every 100 ms the user-interface
    // thread takes g_serialLock, as a window does before it talks to the
    // module. Its wait is part of the stall, as it would be.
    double lockMaxMs = 0;
    QTimer exchange;
    QObject::connect(&exchange, &QTimer::timeout, [&] {
      QElapsedTimer waited;
      waited.start();
      std::lock_guard<std::recursive_mutex> lock(g_serialLock);
      lockMaxMs = std::max(lockMaxMs, static_cast<double>(waited.nsecsElapsed()) / 1e6);
    });
    exchange.start(100);
    StallMeter stall(partMs);
    const double uiCpu0 = ThreadCpuSeconds(), cpu0 = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer check;
    uint64_t shownAt = 0;
    // The pane in view shows the last line: the Text pane its text, the Hex
    // pane the bytes of its number and line end ("30 30 ... 0d 0a ").
    QString lastHex;
    for (char c : StreamLine(lines - 1).substr(StreamLine(lines - 1).size() - 10))
      lastHex += QString::asprintf("%02x ", static_cast<unsigned char>(c));
    QObject::connect(&check, &QTimer::timeout, [&] {
      const QTextBlock b = (g_hexTab ? term->HexPane() : term->TextPane())->document()->lastBlock().previous();
      if (b.isValid() && b.text().endsWith(g_hexTab ? lastHex : last)) {
        shownAt = MonoNs();
        loop.quit();
      }
    });
    check.start(20);
    QTimer::singleShot((std::max(g_seconds, g_slowSeconds) * 3 + 60) * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    stall.Stop();
    exchange.stop();
    Result("lock_wait_max_ms", lockMaxMs);
    const double seconds = static_cast<double>(wall.elapsed()) / 1000;
    Result("ui_thread_busy_pct", 100 * (ThreadCpuSeconds() - uiCpu0) / seconds);
    Result("program_cpu_pct", 100 * (CpuSeconds() - cpu0) / seconds);
    Memory(&rss, &peak);
    term->SetLogging(false);
    Result("max_stall_ms", stall.MaxMs());
    Result("max_stall_busy_ms", stall.MaxBusyMs());
    if (partMs > 0) {
      Result("stall_first_part_ms", stall.PartMs(0));
      Result("stall_last_part_ms", stall.PartMs(kSlowParts - 1));
    }
    Result("peak_rss_MiB", MiB(peak));
    Result("shown_at_ns", static_cast<double>(shownAt));
    if (kind == "lines") {
      Result("missing_bytes", static_cast<double>(MissingFromLog(term->LogFilePath().toStdString(), lines, bytes)));
    } else {
      std::string expected = Unbroken(kind, burst);
      for (int64_t i = 0; i < lines; ++i) expected += StreamLine(i).substr(0, StreamLine(i).size() - 2);
      Result("missing_bytes",
             static_cast<double>(MissingFromLogUnbroken(term->LogFilePath().toStdString(), expected)));
    }
    Result("text_lines", term->TextPane()->document()->blockCount() - 1);
  } else if (mode == "latency") {
    std::vector<double> ms;
    std::vector<bool> seen(kLatencyLines, false);
    QTextDocument* doc = term->TextPane()->document();
    // The moment a line is in the Text pane: the change that put it there.
    QObject::connect(doc, &QTextDocument::contentsChange, [&](int from, int, int added) {
      const uint64_t now = MonoNs();
      for (QTextBlock b = doc->findBlock(from); b.isValid() && b.position() <= from + added; b = b.next()) {
        const QString t = b.text();
        const qsizetype at = t.indexOf(QStringLiteral("+QLAT: "));
        if (at < 0 || !b.next().isValid()) continue;  // a line not yet ended
        const QStringList f = t.mid(at + 7).split(QLatin1Char(','));
        if (f.size() != 2) continue;
        const int seq = f[0].toInt();
        if (seq < 0 || seq >= kLatencyLines || seen[seq]) continue;
        seen[seq] = true;
        ms.push_back(static_cast<double>(now - f[1].toULongLong()) / 1e6);
      }
    });
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
      if (ms.size() == static_cast<size_t>(kLatencyLines)) loop.quit();
    });
    check.start(50);
    QTimer::singleShot(kLatencyLines * kLatencyGapMs + 20000, &loop, &QEventLoop::quit);
    loop.exec();
    Result("lines_seen", static_cast<double>(ms.size()));
    Result("median_ms", Percentile(ms, 0.5));
    Result("p99_ms", Percentile(ms, 0.99));
  } else if (mode == "idle") {
    RunFor(1000);
    const double cpu0 = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    RunFor(g_idleSeconds * 1000);
    Result("idle_connected_pct", 100 * (CpuSeconds() - cpu0) / (static_cast<double>(wall.elapsed()) / 1000));
  }
  Say("done");
  return 0;
}

// ---------------------------------------------------------------------------
// The parent: the module, and the child's results.

class Child {
 public:
  bool Start(const std::vector<std::string>& args) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], STDOUT_FILENO);
    std::vector<std::string> all = {g_self};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int r = posix_spawn(&m_pid, g_self.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(out[1]);
    m_out = out[0];
    return r == 0;
  }
  // The next line the child says, or "" after timeoutMs.
  std::string Line(int timeoutMs) {
    const uint64_t end = MonoNs() + static_cast<uint64_t>(timeoutMs) * 1000000;
    for (;;) {
      const size_t nl = m_buf.find('\n');
      if (nl != std::string::npos) {
        std::string line = m_buf.substr(0, nl);
        m_buf.erase(0, nl + 1);
        return line;
      }
      const uint64_t now = MonoNs();
      if (now >= end) return {};
      pollfd p{m_out, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>((end - now) / 1000000) + 1) <= 0) continue;
      char b[4096];
      const ssize_t n = read(m_out, b, sizeof b);
      if (n <= 0) return {};
      m_buf.append(b, static_cast<size_t>(n));
    }
  }
  // Reads "result key value" lines until "done"; false on an error or time-out.
  bool Results(std::map<std::string, double>& into, const std::string& until, int timeoutMs,
               std::string* error) {
    for (;;) {
      const std::string l = Line(timeoutMs);
      if (l.empty()) {
        *error = "the program did not answer";
        return false;
      }
      if (l == until) return true;
      if (l.rfind("error ", 0) == 0) {
        *error = l.substr(6);
        return false;
      }
      std::istringstream s(l);
      std::string word, key;
      double value;
      if (s >> word >> key >> value && word == "result") into[key] = value;
    }
  }
  ~Child() {
    if (m_pid > 0) {
      int status = 0;
      for (int i = 0; i < 100 && waitpid(m_pid, &status, WNOHANG) == 0; ++i) usleep(50000);
      if (waitpid(m_pid, &status, WNOHANG) == 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &status, 0);
      }
    }
    if (m_out >= 0) close(m_out);
  }

 private:
  pid_t m_pid = -1;
  int m_out = -1;
  std::string m_buf;
};

// Starts the module and the program, which connects; the program's results
// up to "connected" go into r.
bool Connected(benchmark::State& state, modemsim::ModemSim& sim, Child& child,
               std::vector<std::string> args, std::map<std::string, double>& r) {
  std::string error;
  if (!sim.Start(&error)) {
    state.SkipWithError(("the simulated module did not start: " + error).c_str());
    return false;
  }
  args.push_back("--port=" + sim.SlavePath());
  args.push_back("--seconds=" + std::to_string(g_seconds));
  args.push_back("--idle-seconds=" + std::to_string(g_idleSeconds));
  args.push_back("--slow-seconds=" + std::to_string(g_slowSeconds));
  if (g_hexTab) args.push_back("--hex-tab");
  if (!child.Start(args)) {
    state.SkipWithError("the program did not start");
    return false;
  }
  if (!child.Results(r, "connected", 60000 + g_idleSeconds * 1000, &error)) {
    state.SkipWithError(error.c_str());
    return false;
  }
  return true;
}

// Every run's figures, by benchmark.
rv::Runs<int, rv::StreamOutcome> g_lineRuns;             // by rate
rv::Runs<std::string, rv::StreamOutcome> g_unbrokenRuns;  // by name
rv::Runs<std::string, rv::LatencyOutcome> g_latencyRuns;
rv::Runs<std::string, rv::IdleOutcome> g_idleRuns;

// One stream into the program: kind "lines" (lines lines of bytes bytes)
// or data without line ends (burst bytes, then CR LF and the tail lines).
// The figures, or false when the run did not finish.
bool RunStream(benchmark::State& state, const std::string& kind, size_t rate, size_t burst, int partMs,
               rv::StreamOutcome& o) {
  std::string stream;
  int64_t lines = 0;
  if (kind == "lines") {
    lines = StreamLines(rate * static_cast<size_t>(g_seconds));
    for (int64_t i = 0; i < lines; ++i) stream += StreamLine(i);
  } else {
    stream = Unbroken(kind, burst) + "\r\n";
    lines = kTailLines;
    for (int64_t i = 0; i < lines; ++i) stream += StreamLine(i);
  }
  const size_t bytes = stream.size();
  const double plannedSeconds = static_cast<double>(bytes) / static_cast<double>(rate);
  modemsim::ModemSim sim;
  Child child;
  std::map<std::string, double> r;
  std::vector<std::string> args = {"--child=stream", "--kind=" + kind, "--lines=" + std::to_string(lines),
                                   "--bytes=" + std::to_string(bytes), "--burst=" + std::to_string(burst)};
  if (partMs > 0) args.push_back("--part-ms=" + std::to_string(partMs));
  if (!Connected(state, sim, child, args, r)) return false;
  const uint64_t sendStart = MonoNs();
  sim.Stream(std::move(stream), rate);
  const int timeoutMs = static_cast<int>(plannedSeconds * 3 * 1000) + 60000;
  const bool sent = sim.WaitSent(timeoutMs);
  const uint64_t sendEnd = MonoNs();
  std::string error;
  if (!sent || !child.Results(r, "done", 120000, &error)) {
    state.SkipWithError(sent ? error.c_str() : "the module could not send its stream");
    return false;
  }
  const double sendSeconds = static_cast<double>(sendEnd - sendStart) / 1e9;
  const double paceRatio = plannedSeconds / sendSeconds;  // 1: the module's pace
  // The Text pane may show the last line before this process has seen
  // the module's last write end: that counts as 0.
  const bool shown = r["shown_at_ns"] > 0;
  const double shownAfterMs =
      shown ? std::max(0.0, (r["shown_at_ns"] - static_cast<double>(sendEnd)) / 1e6) : -1;
  state.counters["MBps_asked"] = static_cast<double>(rate) / 1e6;
  state.counters["MBps_taken"] = static_cast<double>(bytes) / 1e6 / sendSeconds;
  state.counters["pace_ratio"] = paceRatio;
  state.counters["missing_bytes"] = r["missing_bytes"];
  state.counters["max_stall_ms"] = r["max_stall_ms"];
  state.counters["stall_ratio"] = r["max_stall_ms"] / kStallGoalMs;
  state.counters["max_stall_busy_ms"] = r["max_stall_busy_ms"];
  state.counters["peak_rss_MiB"] = r["peak_rss_MiB"];
  state.counters["rss_connected_MiB"] = r["rss_connected_MiB"];
  state.counters["memory_ratio"] = r["peak_rss_MiB"] / kMemoryGoalMiB;
  state.counters["shown_after_send_ms"] = shownAfterMs;
  state.counters["text_lines"] = r["text_lines"];
  state.counters["ui_busy_pct"] = r["ui_thread_busy_pct"];
  state.counters["lock_wait_max_ms"] = r["lock_wait_max_ms"];
  state.counters["cpu_pct"] = r["program_cpu_pct"];
  state.SetIterationTime(sendSeconds);
  o = rv::StreamOutcome();
  o.pace = paceRatio;
  o.missing = r["missing_bytes"];
  o.stallMs = r["max_stall_ms"];
  o.busyMs = r["max_stall_busy_ms"];
  o.peakMiB = r["peak_rss_MiB"];
  o.shownAfterMs = shownAfterMs;
  if (partMs > 0) {
    o.growthChecked = true;
    o.firstPartStallMs = r["stall_first_part_ms"];
    o.lastPartStallMs = r["stall_last_part_ms"];
    state.counters["stall_first_part_ms"] = o.firstPartStallMs;
    state.counters["stall_last_part_ms"] = o.lastPartStallMs;
  }
  state.counters["goals_met"] = o.Met() ? 1 : 0;
  return true;
}

void BM_Stream(benchmark::State& state) {
  const int mbps = static_cast<int>(state.range(0));
  for (auto _ : state) {
    rv::StreamOutcome o;
    if (RunStream(state, "lines", static_cast<size_t>(mbps) * 1000000, 0, 0, o))
      g_lineRuns.Add(mbps, o);
    else
      g_lineRuns.Unfinished(mbps);
  }
}

// Data without line ends: name, kind, rate, bytes, and the parts of the
// run whose stalls are compared (0: none).
void RunUnbroken(benchmark::State& state, const std::string& name, const std::string& kind, size_t rate,
                 size_t burst, int partMs) {
  for (auto _ : state) {
    rv::StreamOutcome o;
    if (RunStream(state, kind, rate, burst, partMs, o))
      g_unbrokenRuns.Add(name, o);
    else
      g_unbrokenRuns.Unfinished(name);
  }
}

// The reference for the latency: the module's line into a plain read()
// loop on a raw pseudo-terminal, timed as the program's run is.
std::vector<double> RawLatency() {
  modemsim::ModemSim sim;
  if (!sim.Start()) return {};
  const int fd = open(sim.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return {};
  termios t{};
  tcgetattr(fd, &t);
  cfmakeraw(&t);
  tcsetattr(fd, TCSANOW, &t);
  std::vector<double> ms;
  std::string got;
  for (int i = 0; i < kLatencyLines; ++i) {
    const std::string want = "+QLAT: " + std::to_string(i) + ",";
    sim.Inject("\r\n" + want + std::to_string(MonoNs()) + "\r\n");
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 2000) <= 0) break;
      char b[256];
      const ssize_t n = read(fd, b, sizeof b);
      if (n <= 0) break;
      got.append(b, static_cast<size_t>(n));
      const size_t at = got.find(want);
      const size_t end = at == std::string::npos ? at : got.find("\r\n", at);
      if (end != std::string::npos) {
        const uint64_t sent = std::stoull(got.substr(at + want.size(), end - at - want.size()));
        ms.push_back(static_cast<double>(MonoNs() - sent) / 1e6);
        got.erase(0, end);
        break;
      }
    }
    usleep(5000);
  }
  close(fd);
  return ms;
}

void BM_Latency(benchmark::State& state) {
  for (auto _ : state) {
    const std::vector<double> raw = RawLatency();
    modemsim::ModemSim sim;
    Child child;
    std::map<std::string, double> r;
    if (!Connected(state, sim, child, {"--child=latency"}, r)) {
      g_latencyRuns.Unfinished("latency");
      return;
    }
    for (int i = 0; i < kLatencyLines; ++i) {
      sim.Inject("\r\n+QLAT: " + std::to_string(i) + "," + std::to_string(MonoNs()) + "\r\n");
      usleep(kLatencyGapMs * 1000);
    }
    std::string error;
    if (!child.Results(r, "done", 30000, &error)) {
      state.SkipWithError(error.c_str());
      g_latencyRuns.Unfinished("latency");
      return;
    }
    const double refMedian = Percentile(raw, 0.5), refP99 = Percentile(raw, 0.99);
    g_latencyRuns.Add("latency", {static_cast<double>(kLatencyLines), r["lines_seen"], r["median_ms"], r["p99_ms"]});
    state.counters["lines_shown"] = r["lines_seen"];
    state.counters["median_ms"] = r["median_ms"];
    state.counters["p99_ms"] = r["p99_ms"];
    state.counters["ref_median_ms"] = refMedian;
    state.counters["ref_p99_ms"] = refP99;
    state.counters["median_ratio"] = refMedian > 0 ? r["median_ms"] / refMedian : -1;
    state.counters["median_goal_ratio"] = r["median_ms"] / kLatencyMedianGoalMs;
    state.counters["p99_goal_ratio"] = r["p99_ms"] / kLatencyP99GoalMs;
    state.SetIterationTime(kLatencyLines * kLatencyGapMs / 1000.0);
  }
}

void BM_Idle(benchmark::State& state) {
  for (auto _ : state) {
    modemsim::ModemSim sim;
    Child child;
    std::map<std::string, double> r;
    if (!Connected(state, sim, child, {"--child=idle"}, r)) {
      g_idleRuns.Unfinished("idle");
      return;
    }
    std::string error;
    if (!child.Results(r, "done", 60000 + g_idleSeconds * 1000, &error)) {
      state.SkipWithError(error.c_str());
      g_idleRuns.Unfinished("idle");
      return;
    }
    g_idleRuns.Add("idle", {r["idle_connected_pct"]});
    state.counters["cpu_pct_of_core"] = r["idle_connected_pct"];
    state.counters["ref_not_connected_pct"] = r["idle_before_connect_pct"];
    state.counters["goal_ratio"] = r["idle_connected_pct"] / kIdleGoalPercent;
    state.SetIterationTime(g_idleSeconds);
  }
}

// Each benchmark's verdict against each goal over all its runs, the line
// rates' summary (the highest rate up to which every rate met every goal),
// and whether every run met every goal. True when something ran and every
// run met every goal.
bool Verdicts() {
  auto mark = [](bool met) { return met ? "met   " : "FAILED"; };
  if (!g_lineRuns.Empty()) {
    std::printf("\nStream goals per rate, worst run (pace >= %.2f, 0 bytes missing, stall < %.0f ms, UI work < %.0f ms, "
                "peak < %.0f MiB, last line shown within %.0f ms):\n",
                kPaceGoal, kStallGoalMs, kBusyGoalMs, kMemoryGoalMiB, rv::kShownGoalMs);
    for (const auto& [mbps, t] : g_lineRuns.All())
      std::printf("%s\n", rv::StreamLine(std::to_string(mbps) + " MB/s", t).c_str());
    std::printf("%s\n", rv::RateSummary(g_lineRuns).c_str());
  }
  if (!g_unbrokenRuns.Empty()) {
    std::printf("\nStreams without line ends, the same goals, worst run (a slow line also: the stall of its last "
                "quarter at most %.1fx its first's + %.0f ms):\n",
                rv::kGrowthFactor, rv::kGrowthSlackMs);
    for (const auto& [name, t] : g_unbrokenRuns.All()) std::printf("%s\n", rv::StreamLine(name, t).c_str());
  }
  for (const auto& [name, t] : g_latencyRuns.All()) {
    const rv::LatencyOutcome& o = t.worst;
    std::printf("\nLatency, worst run: lines shown %s %.0f of %.0f | median %s %.2f ms (< %.0f) | p99 %s %.2f ms "
                "(< %.0f) | %s%s\n",
                mark(o.AllShown()), o.shown, o.sent, mark(o.MedianMet()), o.medianMs, kLatencyMedianGoalMs,
                mark(o.P99Met()), o.p99Ms, kLatencyP99GoalMs, t.Met() ? "every goal met" : "FAILED",
                rv::RunCount(t).c_str());
  }
  for (const auto& [name, t] : g_idleRuns.All())
    std::printf("Idle, worst run: %s %.3f %% of a core (< %.0f %%) | %s%s\n", mark(t.worst.Met()),
                t.worst.percent, kIdleGoalPercent, t.Met() ? "every goal met" : "FAILED", rv::RunCount(t).c_str());
  const rv::Overall overall = rv::OverallVerdict(g_lineRuns, g_unbrokenRuns, g_latencyRuns, g_idleRuns);
  std::printf("\n%s\n", overall.line.c_str());
  return overall.met;
}

std::map<std::string, std::string> Options(int& argc, char** argv) {
  std::map<std::string, std::string> opt;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const size_t eq = a.find('=');
    const std::string key = a.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
    const std::string value = eq == std::string::npos ? "1" : a.substr(eq + 1);
    if (a.rfind("--", 0) == 0 &&
        (key == "child" || key == "port" || key == "lines" || key == "bytes" || key == "seconds" ||
         key == "idle-seconds" || key == "rates" || key == "hex-tab" || key == "kind" || key == "burst" ||
         key == "part-ms" || key == "unbroken-rates" || key == "slow-seconds"))
      opt[key] = value;
    else
      argv[kept++] = argv[i];
  }
  argc = kept;
  return opt;
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> opt = Options(argc, argv);
  if (opt.count("seconds")) g_seconds = std::stoi(opt["seconds"]);
  if (opt.count("idle-seconds")) g_idleSeconds = std::stoi(opt["idle-seconds"]);
  if (opt.count("slow-seconds")) g_slowSeconds = std::stoi(opt["slow-seconds"]);
  g_hexTab = opt.count("hex-tab") > 0;
  if (opt.count("child")) return ChildMain(opt);
  for (auto [key, list] : {std::pair{"rates", &g_rates}, std::pair{"unbroken-rates", &g_unbrokenRates}}) {
    if (!opt.count(key)) continue;
    list->clear();
    std::stringstream s(opt[key]);
    for (std::string r; std::getline(s, r, ',');) list->push_back(std::stoi(r));
  }
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  g_self = n > 0 ? std::string(self, static_cast<size_t>(n)) : argv[0];

  for (int mbps : g_rates)
    benchmark::RegisterBenchmark(("BM_Stream/" + std::to_string(mbps) + "MBps").c_str(), BM_Stream)
        ->Arg(mbps)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
  auto timed = [](benchmark::internal::Benchmark* b) {
    b->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
  };
  for (const std::string kind : {"binary", "printable"}) {
    for (int mbps : g_unbrokenRates) {
      const std::string name = kind + " " + std::to_string(mbps) + " MB/s";
      const size_t rate = static_cast<size_t>(mbps) * 1000000;
      timed(benchmark::RegisterBenchmark(("BM_Unbroken/" + kind + "/" + std::to_string(mbps) + "MBps").c_str(),
                                         [=](benchmark::State& st) {
                                           RunUnbroken(st, name, kind, rate, rate * static_cast<size_t>(g_seconds), 0);
                                         }));
    }
  }
  for (const std::string kind : {"binary", "printable"})
    timed(benchmark::RegisterBenchmark(("BM_Burst/" + kind + "/4MB").c_str(), [=](benchmark::State& st) {
      RunUnbroken(st, kind + " 4 MB burst", kind, kBurstRate, kBurstBytes, 0);
    }));
  timed(benchmark::RegisterBenchmark("BM_SlowLine/binary/50KBps", [](benchmark::State& st) {
    RunUnbroken(st, "binary slow line 50 KB/s", "binary", kSlowRate, kSlowRate * static_cast<size_t>(g_slowSeconds),
                g_slowSeconds * 1000 / kSlowParts);
  }));
  benchmark::RegisterBenchmark("BM_Latency", BM_Latency)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
  benchmark::RegisterBenchmark("BM_Idle", BM_Idle)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
  const long picked = bench_run::RunPicked(argc, argv);
  if (picked < 0) return 1;
  // A listing (--benchmark_list_tests) names benchmarks and runs none.
  const bool listed = picked > 0 && g_lineRuns.Empty() && g_unbrokenRuns.Empty() && g_latencyRuns.Empty() &&
                      g_idleRuns.Empty();
  if (listed) return 0;
  // Scripts read the status: a missed goal, or nothing run, is not 0.
  return Verdicts() ? 0 : 1;
}

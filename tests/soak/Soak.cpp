// quillon_soak: a bench day in minutes. The real main dialog (offscreen)
// against a misbehaving simulated module, over a port that fails at seeded
// random points, driven through its public slots in a seeded random order.
// After every step it checks that the program answers (a UI round trip under
// 200 ms), that the log file holds every byte the module sent while
// connected, in order, that no secret shows anywhere, and, after every
// connection cycle, that memory is back within 10% of the first cycle's.
//
//   quillon_soak [--minutes M] [--seed S] [--steps N]
//
// On a failure it prints the seed and the step, keeps its folder (log
// files, settings) and exits 1. See docs/RELIABILITY.md.

#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmapCache>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <deque>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's own count of live heap bytes (its header is not always
// installed): freed blocks waiting in its quarantine are not in it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
extern "C" void __sanitizer_print_memory_profile(size_t top_percent, size_t max_number_of_contexts);
#endif

// Where the live heap is, by allocation stack (AddressSanitizer builds).
void PrintHeapProfile(const char* when) {
#if defined(__SANITIZE_ADDRESS__)
  std::fprintf(stderr, "\n== heap profile %s ==\n", when);
  __sanitizer_print_memory_profile(95, 40);
#else
  (void)when;
#endif
}

#include "AtChannel.h"
#include "CustomDlg.h"
#include "DeviceFactory.h"
#include "FaultPort.h"
#include "ModemSim.h"
#include "QuillonDlg.h"
#include "ReporterClient.h"
#include "ScrollEdit.h"
#include "SecretStore.h"
#include "Serial.h"
#include "SettingsStore.h"
#include "CustomDlgHost.h"
#include "TreeCtrlX.h"
#include "UserPrompt.h"

namespace {

constexpr const char* kPin = "8642";
constexpr const char* kPassword = "atlas-77";
// The other SIM passwords, typed at the terminal: PIN2, PUK2, the old and the
// new password of a facility, a lock's password. None of them is a run of
// digits (nor, in hex, of bytes) that the module's own answers hold.
constexpr const char* kPin2 = "4826";
constexpr const char* kPuk2 = "19375284";
constexpr const char* kOldPassword = "5917";
constexpr const char* kNewPassword = "7391";
constexpr const char* kLockPassword = "2468";
// A facility password of letters, and a PIN2 typed with a blank before the
// '=' ("AT+CPIN2 =...").
constexpr const char* kLetterPassword = "tZ9wQk";
constexpr const char* kBlankPin2 = "7034";
// The PIN2 of the charge counters, a context's login password, and the old
// and the new PIN2 of a change dialled as a service code.
constexpr const char* kAcmPin2 = "6293";
constexpr const char* kAmmPin2 = "7150";
constexpr const char* kPucPin2 = "9146";
constexpr const char* kLoginPassword = "gX7pw61";
constexpr const char* kOldCodePin2 = "3082";
constexpr const char* kNewCodePin2 = "5419";
// The fixed-dialling phonebook's PIN2, the phone lock code of a master
// reset, the call-barring password changed and used by service codes, and
// a PIN2 change dialled after a basic command on the same line.
constexpr const char* kPbsPin2 = "9137";
constexpr const char* kMarCode = "8204";
constexpr const char* kOldBarring = "6731";
constexpr const char* kNewBarring = "4958";
constexpr const char* kBarring = "7264";
constexpr const char* kBasicOldPin2 = "2859";
constexpr const char* kBasicNewPin2 = "6047";
// A barring password dialled after another command and a ';'.
constexpr const char* kSemiBarring = "8391";
constexpr int kRoundTripLimitMs = 200;
constexpr double kMemoryGrowthLimit = 0.10;

// ---- what the program says ------------------------------------------------

struct SoakPrompt : IUserPrompt {
  std::vector<std::string> shown;
  void Warn(const std::string& t) override { shown.push_back(t); }
  void Inform(const std::string& t) override { shown.push_back(t); }
};

struct SoakTerminalPrompt : ITerminalPrompt {
  std::vector<std::string> shown;
  void Message(const std::string& t) override { shown.push_back(t); }
  bool AskYesNo(const std::string& t) override {
    shown.push_back(t);
    return false;
  }
  std::string AskLogFilePath(const std::string&) override { return {}; }
};

// ---- the log files as the module's byte stream ------------------------------

// Reads the terminal's log files as they grow and gives back the received
// bytes: every "<<<:" line with its CR LF; a line the file broke at a lone
// LF (the file writes every line end as CR LF) is joined again with the LF.
class LogStream {
 public:
  void Follow(const QString& path) {
    if (path.isEmpty()) return;
    for (const File& f : m_files)
      if (f.path == path) return;
    m_files.push_back({path, 0});
  }
  // Reads what was added; only whole lines.
  void Update() {
    for (File& f : m_files) {
      QFile file(f.path);
      if (!file.open(QIODevice::ReadOnly)) continue;
      if (!file.seek(f.offset)) continue;
      const QByteArray add = file.readAll();
      const qsizetype end = add.lastIndexOf("\r\n");
      if (end < 0) continue;
      f.offset += end + 2;
      qsizetype from = 0;
      while (from <= end) {
        const qsizetype eol = add.indexOf("\r\n", from);
        Line(std::string(add.constData() + from, static_cast<size_t>(eol - from)));
        from = eol + 2;
      }
    }
  }
  const std::string& Received() const { return m_received; }
  // Lets go of what was compared already, keeping the last line end (a
  // line the file broke at a lone LF joins onto it); returns how much went.
  size_t Forget(size_t upTo) {
    const size_t n = upTo > 2 ? std::min(upTo - 2, m_received.size()) : 0;
    m_received.erase(0, n);
    return n;
  }
  std::vector<std::string> Paths() const {
    std::vector<std::string> p;
    for (const File& f : m_files) p.push_back(f.path.toStdString());
    return p;
  }

 private:
  static bool Dated(const std::string& l) {
    // "17/12/2026 09:01:43.123 "
    static const char kShape[] = "dd/dd/dddd dd:dd:dd.ddd ";
    if (l.size() < sizeof kShape - 1) return false;
    for (size_t i = 0; i + 1 < sizeof kShape; ++i) {
      const char c = l[i];
      if (kShape[i] == 'd' ? (c < '0' || c > '9') : c != kShape[i]) return false;
    }
    return true;
  }
  void Line(const std::string& l) {
    if (!Dated(l)) {
      // The rest of a line that held a lone LF.
      if (m_lastReceived && m_received.size() >= 2) {
        m_received.resize(m_received.size() - 2);
        m_received += '\n';
        m_received += l;
        m_received += "\r\n";
      }
      return;
    }
    const std::string body = l.substr(24);
    m_lastReceived = body.rfind("<<<:  ", 0) == 0;
    if (m_lastReceived) m_received += body.substr(6) + "\r\n";
  }
  struct File {
    QString path;
    qint64 offset;
  };
  std::vector<File> m_files;
  std::string m_received;
  bool m_lastReceived = false;
};

size_t HeapBytes() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
#endif
}

std::string Hex(const std::string& s) {
  static const char* d = "0123456789abcdef";
  std::string h;
  for (unsigned char c : s) {
    h += d[c >> 4];
    h += d[c & 15];
  }
  return h;
}

std::string Printable(const std::string& s, size_t max = 160) {
  std::string out;
  for (unsigned char c : s.substr(0, max)) {
    if (c == '\r')
      out += "\\r";
    else if (c == '\n')
      out += "\\n";
    else if (c < 0x20 || c >= 0x7F) {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02x", c);
      out += b;
    } else {
      out += static_cast<char>(c);
    }
  }
  if (s.size() > max) out += "...";
  return out;
}

// ---- the soak ----------------------------------------------------------------

struct Options {
  double minutes = 1;
  uint64_t seed = 1;
  long maxSteps = 0;
};

class Soak {
 public:
  explicit Soak(const Options& o) : m_opt(o), m_rng(o.seed) {}
  int Run();

 private:
  // Steps.
  void StartProgram();
  void StopProgram();
  void Connect();
  void Disconnect();
  void ToggleTerminal();
  void TypeCommand();
  void LogIn();
  void TypePasswords();
  void RunLoop();
  void OpenWindow();
  void Unplug();
  void Replug();
  void Reboot();
  void Restart();
  void Idle();
  void Fill();

  // Checks.
  void Checkpoint();
  void CheckResponsive();
  void CheckLog(bool quiet);
  void CheckSecrets();
  void CheckMemory();
  [[noreturn]] void Fail(const std::string& why);

  // Helpers.
  bool Pump(const std::function<bool()>& done, int ms);
  void PumpFor(int ms) {
    Pump([] { return false; }, ms);
  }
  int Random(int lo, int hi) { return lo + static_cast<int>(m_rng() % static_cast<uint64_t>(hi - lo + 1)); }
  bool Connected() const { return m_dlg && m_dlg->m_bConnected.load(); }
  void Type(const std::string& command);
  QString TextPane() const { return m_dlg->m_pCustomDlg->TextPane()->toPlainText(); }
  void BeginSpan();
  void Beat() { m_beat.store(std::chrono::steady_clock::now().time_since_epoch().count()); }

  Options m_opt;
  std::mt19937_64 m_rng;
  QTemporaryDir m_tmp;
  std::string m_link;
  std::unique_ptr<QSettingsStore> m_store;
  RunOnlySecretStore m_secrets;  // the keyring: outlives a restart
  SoakPrompt m_prompt;
  SoakTerminalPrompt m_termPrompt;
  QuillonServices m_services;
  std::shared_ptr<FaultControl> m_faults;
  std::unique_ptr<modemsim::ModemSim> m_sim;
  std::unique_ptr<CQuillonDlg> m_dlg;
  LogStream m_log;

  // The span of the module's bytes being checked: on plug m_spanPlug, from
  // byte m_spanFrom of what the module wrote; m_readSince is what the
  // program's port read since then.
  bool m_spanOpen = false;
  int m_spanPlug = -1;
  size_t m_spanFrom = 0;
  std::string m_readSince;
  size_t m_logFrom = 0;  // where in the log's stream the next span must be

  long m_step = 0;
  int m_windowsOpened = 0;
  std::deque<std::string> m_recent;  // the last steps, for a failure report
  std::atomic<const char*> m_stepName{"start"};
  std::atomic<int64_t> m_beat{0};
  std::atomic<bool> m_done{false};

  // Figures.
  long m_cycles = 0;
  long m_restarts = 0;
  long m_connects = 0;
  long m_losses = 0;
  uint64_t m_bytesChecked = 0;
  size_t m_firstCycleHeap = 0;
  size_t m_maxHeap = 0;
  qint64 m_maxRoundTripMs = 0;
};

bool Soak::Pump(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() >= ms) return false;
    Beat();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(2);
  }
  return true;
}

void Soak::Fail(const std::string& why) {
  m_tmp.setAutoRemove(false);
  std::string recent;
  for (const std::string& r : m_recent) recent += "  " + r + "\n";
  std::string state = "not running";
  if (m_dlg) {
    std::shared_ptr<CAtChannel> ch = m_dlg->ChannelForAnyThread();
    state = std::string(Connected() ? "connected" : "not connected") + ", receive loop " +
            (m_dlg->m_pRxThread && m_dlg->m_pRxThread->LoopRunning() ? "running" : "not running") +
            ", receive pause " + std::to_string(m_dlg->m_bRxPause.Count()) + ", " +
            (ch ? std::to_string(ch->RxAvailable()) + " bytes unread in the channel" : "no channel");
  }
  std::fprintf(stderr, "\nlast steps:\n%sprogram: %s\n", recent.c_str(), state.c_str());
  std::fprintf(stderr,
               "\nSOAK FAILED: seed %llu, step %ld (%s): %s\n"
               "  repeat: scripts/soak.sh %g %llu\n  folder kept: %s\n",
               static_cast<unsigned long long>(m_opt.seed), m_step, m_stepName.load(), why.c_str(),
               m_opt.minutes, static_cast<unsigned long long>(m_opt.seed),
               m_tmp.path().toStdString().c_str());
  std::fflush(stderr);
  std::_Exit(1);
}

void Soak::StartProgram() {
  m_dlg = std::make_unique<CQuillonDlg>(m_services);
  m_dlg->OnInitDialog();
  // Logging on from the start, as a user who keeps a record does.
  m_dlg->m_pCustomDlg->SetLogging(true);
  m_log.Follow(m_dlg->m_pCustomDlg->LogFilePath());
}

void Soak::StopProgram() {
  if (!m_dlg) return;
  m_dlg->close();
  m_dlg.reset();
  m_spanOpen = false;
}

void Soak::Type(const std::string& command) {
  CCustomDlg* term = m_dlg->m_pCustomDlg;
  term->CommandEdit()->setPlainText(QString::fromLatin1(command.c_str()));
  term->OnExecute();
}

// The span starts where the module is, once the program has read all it
// sent: the module is quiet here (Checkpoint's discipline).
void Soak::BeginSpan() {
  m_spanOpen = false;
  if (!Connected() || !m_sim->LineUp()) return;
  m_sim->WaitSent(3000);
  const std::string sent = m_sim->Sent();
  std::string read = m_faults->TakeRead();
  // What the port read since the open is the tail of what the module wrote
  // (the open threw away what was older).
  const bool caughtUp = Pump(
      [&] {
        read += m_faults->TakeRead();
        const std::string now = m_sim->Sent();
        return now.size() >= read.size() &&
               now.compare(now.size() - read.size(), read.size(), read) == 0 && now.size() == sent.size();
      },
      3000);
  if (!Connected()) {  // the port went meanwhile
    if (std::getenv("SOAK_TRACE")) {
      const QStringList lines = TextPane().split('\n');
      std::fprintf(stderr, "span %ld: the connection went before it began: %s\n", m_step,
                   lines.mid(std::max<qsizetype>(0, lines.size() - 4)).join(" | ").toStdString().c_str());
    }
    return;
  }
  if (!caughtUp) Fail("after Connect the program did not read what the module sent");
  m_spanOpen = true;
  m_spanPlug = m_sim->Plug();
  m_spanFrom = m_sim->SentForgotten() + sent.size();
  m_readSince.clear();
}

void Soak::Connect() {
  if (Connected()) return;
  m_sim->SetUnsolicited(false);
  m_sim->WaitSent(3000);
  m_faults->TakeRead();
  m_dlg->OnConnect();
  if (Connected()) ++m_connects;
  if (std::getenv("SOAK_TRACE"))
    std::fprintf(stderr, "connect %ld: %s; %s\n", m_step, Connected() ? "connected" : "failed",
                 m_prompt.shown.empty() ? "" : m_prompt.shown.back().c_str());
  BeginSpan();
}

void Soak::Disconnect() {
  if (!Connected()) return;
  // Checked up to here; what Disconnect itself exchanges is not part of it.
  CheckLog(true);
  m_spanOpen = false;
  m_dlg->OnDisconnect();
  if (Connected()) Fail("still connected after Disconnect");
}

void Soak::ToggleTerminal() {
  CCustomDlg* term = m_dlg->m_pCustomDlg;
  if (term->isVisible())
    term->close();
  else
    m_dlg->OnAtTerminal();
  PumpFor(100);
}

void Soak::TypeCommand() {
  static const char* kCommands[] = {"AT",        "AT+CSQ",  "AT+CREG?", "ATI",     "AT+COPS?",
                                    "AT+CPIN?",  "AT+CGSN", "AT+CMGF?", "AT#BND?", "AT+CSCS?",
                                    "AT+CFUN?",  "AT+CPMS?", "AT+CMEE=2", "ATE1",   "AT+WS46?"};
  const int n = Random(1, 4);
  for (int i = 0; i < n; ++i) {
    Type(kCommands[m_rng() % (sizeof kCommands / sizeof *kCommands)]);
    PumpFor(Random(50, 600));
  }
}

// The module asks for a password; the terminal sends it, shows and logs it
// masked, and the module's echo of it too.
void Soak::LogIn() {
  if (!Connected()) return;
  const int shown = TextPane().count("Password:");
  Type("AT#LOGIN");
  if (!Pump([&] { return TextPane().count("Password:") > shown; }, 3000)) return;  // rebooting, gone ...
  PumpFor(Random(0, 400));
  Type(kPassword);
  PumpFor(300);
}

// Every command that carries a SIM password, in a case a user may type it;
// the module refuses them, but echoes each first.
void Soak::TypePasswords() {
  if (!Connected()) return;
  const std::string commands[] = {
      std::string("AT+CPIN2=") + kPin2,
      std::string("at+cpin2=\"") + kPuk2 + "\",\"" + kPin2 + "\"",
      std::string("AT+CPWD=\"SC\",\"") + kOldPassword + "\",\"" + kNewPassword + "\"",
      std::string("AT+CLCK=\"SC\",1,\"") + kLockPassword + "\"",
      std::string("AT+CLCK=\"AO\",1,\"") + kLetterPassword + "\"",
      std::string("AT+CPIN2 =") + kBlankPin2,
      std::string("AT+CACM=\"") + kAcmPin2 + "\"",
      std::string("AT+CAMM=\"0000FF\",\"") + kAmmPin2 + "\"",
      std::string("AT+CPUC=\"EUR\",\"0.10\",\"") + kPucPin2 + "\"",
      std::string("AT+CGAUTH=1,1,\"user\",\"") + kLoginPassword + "\"",
      std::string("ATD**042*") + kOldCodePin2 + "*" + kNewCodePin2 + "*" + kNewCodePin2 + "#",
      std::string("AT+CPBS=\"FD\",\"") + kPbsPin2 + "\"",
      std::string("AT+CMAR=\"") + kMarCode + "\"",
      std::string("ATD**03*330*") + kOldBarring + "*" + kNewBarring + "*" + kNewBarring + "#",
      std::string("ATD*33*") + kBarring + "#",
      std::string("ATD#331*") + kBarring + "*11#",
      std::string("ATE1D**042*") + kBasicOldPin2 + "*" + kBasicNewPin2 + "*" + kBasicNewPin2 + "#",
      std::string("ATE1;D*33*") + kSemiBarring + "#",
  };
  for (const std::string& c : commands) {
    Type(c);
    PumpFor(Random(50, 300));
  }
}

void Soak::RunLoop() {
  if (!Connected()) return;
  CCustomDlg* term = m_dlg->m_pCustomDlg;
  CTreeCtrlX* tree = term->CommandTree();
  if (!tree || tree->topLevelItemCount() == 0) Fail("the command tree is empty");
  tree->setCurrentItem(tree->topLevelItem(0));
  if (Random(0, 1))
    term->StartLooping(1);
  else
    term->StartSequence(1);
  PumpFor(Random(300, 2500));
  term->StopLooping();
}

void Soak::OpenWindow() {
  using Open = void (CQuillonDlg::*)();
  struct Window {
    Open open;
    QWidget* CQuillonDlg::*widget;
  };
  static const Window kWindows[] = {{&CQuillonDlg::OnSms, &CQuillonDlg::m_pSmsSheet},
                                    {&CQuillonDlg::OnConsume, &CQuillonDlg::m_pVeltraDlg},
                                    {&CQuillonDlg::OnConnectionProperties, &CQuillonDlg::m_pSettingsDlg},
                                    {&CQuillonDlg::OnPhonebook, &CQuillonDlg::m_pPhonebookDlg},
                                    {&CQuillonDlg::OnCalls, &CQuillonDlg::m_pCallDlg}};
  constexpr int kCount = sizeof kWindows / sizeof *kWindows;
  // The first cycle opens each once.
  const Window& w = m_windowsOpened < kCount ? kWindows[m_windowsOpened++] : kWindows[m_rng() % kCount];
  (m_dlg.get()->*w.open)();
  PumpFor(Random(200, 1500));
  if (QWidget* shown = m_dlg.get()->*w.widget; shown && shown->isVisible()) shown->close();
  PumpFor(50);
}

void Soak::Unplug() {
  if (!m_sim->LineUp()) return;
  if (Connected()) CheckLog(true);
  m_sim->CloseLine();
  // The program notices by itself and disconnects.
  if (Connected() && !Pump([&] { return !Connected(); }, 5000))
    Fail("the module was unplugged and the program stayed connected");
}

void Soak::Replug() {
  if (m_sim->LineUp()) return;
  std::string error;
  if (!m_sim->Replug(&error)) Fail("modemsim could not plug in again: " + error);
}

void Soak::Reboot() {
  m_sim->Reboot();
  PumpFor(Random(100, 3000));
}

void Soak::Restart() {
  if (Connected()) CheckLog(true);
  StopProgram();
  ++m_restarts;
  StartProgram();
}

void Soak::Idle() { PumpFor(Random(200, 2000)); }

// A burst of lines that fills the panes' scrollback, so the first cycle
// measures them full.
void Soak::Fill() {
  if (!Connected()) return;
  std::string lines;
  for (int i = 0; i < 400; ++i) lines += "\r\n+CSQ: " + std::to_string(i % 32) + ",99\r\n";
  m_sim->Inject(lines);
  PumpFor(1000);
}

// ---- checks ----------------------------------------------------------------

void Soak::CheckResponsive() {
  // A queued call through the event loop, as a click would go.
  QElapsedTimer t;
  t.start();
  bool ran = false;
  QMetaObject::invokeMethod(m_dlg.get(), [&] { ran = true; }, Qt::QueuedConnection);
  if (!Pump([&] { return ran; }, 5000)) Fail("the window does not answer (no round trip in 5 s)");
  const qint64 ms = t.elapsed();
  m_maxRoundTripMs = std::max(m_maxRoundTripMs, ms);
  if (ms >= kRoundTripLimitMs) Fail("a round trip through the window took " + std::to_string(ms) + " ms");
}

// Every byte the module wrote while the program was connected and the line
// up, up to the last line end, must be in the log, in order: the whole span
// when quiet (everything sent was read), else what the program read before
// its port went away.
void Soak::CheckLog(bool quiet) {
  if (std::getenv("SOAK_TRACE"))
    std::fprintf(stderr, "check %ld open=%d plug=%d/%d from=%zu\n", m_step, m_spanOpen, m_spanPlug,
                 m_sim->Plug(), m_spanFrom);
  if (!m_spanOpen) return;
  if (m_sim->Plug() != m_spanPlug) {
    // Re-plugged: what the old line sent is gone from the module's record;
    // it was checked up to the last checkpoint.
    m_spanOpen = false;
    return;
  }
  std::string want;
  if (quiet && Connected()) {
    m_sim->WaitSent(3000);
    const std::string sent = m_sim->Sent();
    const size_t from = m_spanFrom - m_sim->SentForgotten();
    if (sent.size() < from) Fail("the module's record shrank");
    want = sent.substr(from);
    // The program must have read all of it.
    if (!Pump(
            [&] {
              m_readSince += m_faults->TakeRead();
              return m_readSince.size() >= want.size() || !Connected();
            },
            3000))
      Fail("the program did not read what the module sent: " + std::to_string(m_readSince.size()) +
           " of " + std::to_string(want.size()) + " bytes");
  } else {
    m_readSince += m_faults->TakeRead();
    want = m_sim->Sent().substr(m_spanFrom - m_sim->SentForgotten());
  }
  if (!Connected()) {
    // Only what the port gave before it went.
    if (m_readSince.size() < want.size()) want.resize(m_readSince.size());
  }
  if (m_readSince.compare(0, want.size(), want) != 0)
    Fail("the port read other bytes than the module wrote");
  const size_t end = want.rfind("\r\n");
  if (end == std::string::npos) return;
  want.resize(end + 2);
  // The log shows the passwords in the module's echoes masked. A span ends
  // at a line end, where no password runs on.
  // The module echoes the login reply too; the terminal shows its mask.
  std::string echoed = want;
  const std::string password = kPassword;
  for (size_t p; (p = echoed.find(password)) != std::string::npos;) echoed.replace(p, password.size(), "********");
  const std::string logged = RedactSecrets(echoed);
  size_t at = std::string::npos;
  Pump(
      [&] {
        m_log.Update();
        at = m_log.Received().find(logged, m_logFrom);
        return at != std::string::npos;
      },
      3000);
  if (at == std::string::npos) {
    // Where it parts, for the report.
    const std::string& got = m_log.Received();
    size_t best = 0, bestAt = m_logFrom;
    for (size_t p = m_logFrom; p < got.size(); ++p) {
      size_t n = 0;
      while (n < logged.size() && p + n < got.size() && got[p + n] == logged[n]) ++n;
      if (n > best) {
        best = n;
        bestAt = p;
      }
    }
    Fail("the log lacks bytes the module sent: " + std::to_string(logged.size()) +
         " bytes wanted, the longest match is " + std::to_string(best) + " bytes; module: \"" +
         Printable(logged.substr(best > 40 ? best - 40 : 0)) + "\" log: \"" +
         Printable(got.substr(bestAt + (best > 40 ? best - 40 : 0))) + "\"");
  }
  m_bytesChecked += want.size();
  m_logFrom = at + logged.size();
  m_spanFrom += want.size();
  m_readSince.erase(0, want.size());
  // The soak's own records stay small, so the heap measures the program.
  m_sim->ForgetSent(m_spanFrom);
  m_logFrom -= m_log.Forget(m_logFrom);
}

void Soak::CheckSecrets() {
  struct Secret {
    std::string text;
    std::string hex;
  };
  const Secret secrets[] = {{kPin, Hex(kPin)},
                            {kPassword, Hex(kPassword)},
                            {kPin2, Hex(kPin2)},
                            {kPuk2, Hex(kPuk2)},
                            {kOldPassword, Hex(kOldPassword)},
                            {kNewPassword, Hex(kNewPassword)},
                            {kLockPassword, Hex(kLockPassword)},
                            {kLetterPassword, Hex(kLetterPassword)},
                            {kBlankPin2, Hex(kBlankPin2)},
                            {kAcmPin2, Hex(kAcmPin2)},
                            {kAmmPin2, Hex(kAmmPin2)},
                            {kPucPin2, Hex(kPucPin2)},
                            {kLoginPassword, Hex(kLoginPassword)},
                            {kOldCodePin2, Hex(kOldCodePin2)},
                            {kNewCodePin2, Hex(kNewCodePin2)},
                            {kPbsPin2, Hex(kPbsPin2)},
                            {kMarCode, Hex(kMarCode)},
                            {kOldBarring, Hex(kOldBarring)},
                            {kNewBarring, Hex(kNewBarring)},
                            {kBarring, Hex(kBarring)},
                            {kBasicOldPin2, Hex(kBasicOldPin2)},
                            {kBasicNewPin2, Hex(kBasicNewPin2)},
                            {kSemiBarring, Hex(kSemiBarring)}};
  auto check = [&](const std::string& where, const std::string& text, bool hexToo) {
    for (const Secret& s : secrets) {
      if (text.find(s.text) != std::string::npos) Fail("the secret \"" + s.text + "\" is in " + where);
      if (hexToo && text.find(s.hex) != std::string::npos)
        Fail("the secret \"" + s.text + "\" is in " + where + " (in hex)");
    }
  };
  CCustomDlg* term = m_dlg->m_pCustomDlg;
  check("the Text pane", term->TextPane()->toPlainText().toStdString(), false);
  QString hex = term->HexPane()->toPlainText();
  hex.remove(QRegularExpression(QStringLiteral("\\s")));
  check("the Hex pane", hex.toLower().toStdString(), true);
  for (const std::string& m : m_prompt.shown) check("a message box", m, false);
  for (const std::string& m : m_termPrompt.shown) check("a terminal message", m, false);
  m_prompt.shown.clear();
  m_termPrompt.shown.clear();
  m_sim->ClearReceived();
  // Every file the program wrote: logs, settings, command files.
  QDir dir(m_tmp.path());
  const QStringList files = [&] {
    QStringList all;
    std::function<void(const QDir&)> walk = [&](const QDir& d) {
      for (const QFileInfo& fi : d.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (fi.isSymLink()) continue;
        if (fi.isDir())
          walk(QDir(fi.filePath()));
        else
          all << fi.filePath();
      }
    };
    walk(dir);
    return all;
  }();
  for (const QString& path : files) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) continue;
    check(path.toStdString(), f.readAll().toStdString(), false);
  }
}

void Soak::CheckMemory() {
  // Measured in one state of the screen: each shown window holds a backing
  // store (the terminal's is about 1.8 MB), so the terminal is shown and
  // the feature windows closed (the Window step closes them).
  if (!m_dlg->m_pCustomDlg->isVisible()) m_dlg->OnAtTerminal();
  PumpFor(300);
  // Qt's pixmap cache (scaled icons, style pieces) keeps the pictures of
  // windows long gone, also of the programs before a restart, until it
  // reaches its limit (10 MB): a bounded cache of Qt's, not the program's
  // memory, which it hid (seeds 501 and 503 went over by 2 and 6 MB).
  QPixmapCache::clear();
  // The bytes the program wrote are not compared; only kept.
  m_faults->TakeWritten();
  const size_t heap = HeapBytes();
  ++m_cycles;
  m_maxHeap = std::max(m_maxHeap, heap);
  if (m_cycles == 1) {
    m_firstCycleHeap = heap;
    if (std::getenv("SOAK_PROFILE")) PrintHeapProfile("after the first cycle");
    return;
  }
  if (heap > m_firstCycleHeap * (1 + kMemoryGrowthLimit)) {
    if (std::getenv("SOAK_PROFILE")) PrintHeapProfile("now");
  }
  if (heap > m_firstCycleHeap * (1 + kMemoryGrowthLimit))
    Fail("memory after cycle " + std::to_string(m_cycles) + " is " + std::to_string(heap / 1024) +
         " KiB, the first cycle's " + std::to_string(m_firstCycleHeap / 1024) + " KiB");
}

void Soak::Checkpoint() {
  // The module holds its unsolicited lines and the port its losses while
  // the checks compare.
  m_sim->SetUnsolicited(false);
  m_faults->SetLossFaults(false);
  const bool wasConnected = m_spanOpen;
  CheckResponsive();
  CheckLog(true);
  if (wasConnected && !Connected()) {
    ++m_losses;
    m_spanOpen = false;
  }
  CheckSecrets();
  m_faults->SetLossFaults(true);
  m_sim->SetUnsolicited(true);
}

int Soak::Run() {
  if (!m_tmp.isValid()) {
    std::fprintf(stderr, "soak: no temporary folder\n");
    return 2;
  }
  const QString root = m_tmp.path();
  m_link = (root + "/ttyMODEM").toStdString();

  // The module: the default cellular module with a SIM that wants its
  // PIN, a login, and its misbehaviour, all from the seed.
  modemsim::Scenario s = modemsim::Scenario::Default();
  std::string error;
  const std::string entries =
      "seed " + std::to_string(m_opt.seed % 1000000000) +
      "\nsim SIM PIN\npin " + kPin +
      "\nunsolicited 200 2500 RING | +CREG: 1 | +CMTI: \"SM\",3 | +CREG: 5 | NO CARRIER\n"
      "split 30\nreboot 1500 RDY\nlogin AT#LOGIN " + kPassword + " echo\nlink " + m_link + "\n";
  if (!s.Parse(entries, &error)) {
    std::fprintf(stderr, "soak: scenario: %s\n", error.c_str());
    return 2;
  }
  m_sim = std::make_unique<modemsim::ModemSim>(std::move(s));
  if (!m_sim->Start(&error)) {
    std::fprintf(stderr, "soak: modemsim: %s\n", error.c_str());
    return 2;
  }

  // The port: the real serial device over the pseudo-terminal, failing now
  // and then.
  FaultPlan plan;
  plan.seed = m_opt.seed;
  plan.shortReadPpm = 300000;
  plan.writeEagainPpm = 100000;
  plan.shortWritePpm = 200000;
  plan.readEioPpm = 5000;
  plan.writeEioPpm = 3000;
  m_faults = std::make_shared<FaultControl>(plan);
  OverrideDeviceFactory(kChnlSerial, [c = m_faults](const CChnlConfig& cfg) {
    CSerial::Options o;
    o.opener = [c](const std::string& path) -> std::unique_ptr<ISerialPort> {
      std::unique_ptr<ISerialPort> real = OpenPosixPort(path);
      if (!real) return nullptr;
      return std::make_unique<FaultPort>(std::move(real), c);
    };
    return std::make_unique<CSerial>(SerialProfile::Serial(), cfg.ChnlPort, cfg.SerialBufferSize, o);
  });

  // The settings file, kept across restarts; the PIN in the keyring.
  m_store = std::make_unique<QSettingsStore>((root + "/Vantorel.ini").toStdString());
  if (!m_store->Create() || !m_store->WriteText("ComPort", m_link) ||
      !m_store->WriteNumber("AutoEnterPIN", 1) || !m_store->WriteNumber("PaneScrollbackLines", 300)) {
    std::fprintf(stderr, "soak: cannot write the settings file\n");
    return 2;
  }
  m_store->Close();
  m_secrets.Store(kPinSecretName, kPin);
  m_services.settings = m_store.get();
  m_services.secrets = &m_secrets;
  m_services.prompt = &m_prompt;
  m_services.terminalPrompt = &m_termPrompt;
  m_services.tempFolder = root + "/QLONtemp";
  m_services.watchDevices = false;
  m_services.dataFolder = root + "/DATA/";
  QDir().mkpath(m_services.dataFolder);
  {
    // A group of commands for the tree's sequencing and looping.
    QFile f(m_services.dataFolder + "ATCommands_Custom0.txt");
    if (!f.open(QIODevice::WriteOnly)) return 2;
    f.write("Soak [40ms]\r\n\t;AT+CSQ\r\n\t;AT+CREG?\r\n\t;ATI[60ms]\r\n\t;AT+COPS?\r\n");
  }

  // A hang is a failure too: the watchdog names the step that never ended.
  Beat();
  std::thread watchdog([this] {
    while (!m_done.load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      const auto last = std::chrono::steady_clock::duration(m_beat.load());
      if (std::chrono::steady_clock::now().time_since_epoch() - last > std::chrono::seconds(60)) {
        std::fprintf(stderr, "\nSOAK FAILED: seed %llu, step %ld (%s): hangs (no progress for 60 s)\n",
                     static_cast<unsigned long long>(m_opt.seed), m_step, m_stepName.load());
        std::fflush(stderr);
        std::_Exit(1);
      }
    }
  });

  StartProgram();

  struct Step {
    const char* name;
    void (Soak::*run)();
    int weight;
  };
  const Step steps[] = {
      {"Connect", &Soak::Connect, 12},     {"Disconnect", &Soak::Disconnect, 6},
      {"Terminal", &Soak::ToggleTerminal, 3}, {"Type", &Soak::TypeCommand, 14},
      {"LogIn", &Soak::LogIn, 4},          {"Loop", &Soak::RunLoop, 5},
      {"Window", &Soak::OpenWindow, 5},    {"Unplug", &Soak::Unplug, 2},
      {"Replug", &Soak::Replug, 0},        {"Reboot", &Soak::Reboot, 2},
      {"Restart", &Soak::Restart, 1},      {"Idle", &Soak::Idle, 4},
      {"Fill", &Soak::Fill, 0},            {"Passwords", &Soak::TypePasswords, 2},
  };
  // The first cycle makes everything once (every window, the log, a loop),
  // so that it is the measure for the later ones.
  const char* warmUp[] = {"Connect", "Fill",   "Terminal", "Type",   "LogIn", "Passwords", "Loop",
                          "Window",  "Window", "Window",   "Window", "Window", "Type", "Disconnect"};
  // Then each of the day's hard moments once, so that even a short run (the
  // minute in CI) has a reboot, an unplug and a restart in it.
  const char* tour[] = {"Connect", "Reboot", "Connect", "Type",    "Unplug",
                        "Replug",  "Connect", "LogIn",  "Restart", "Connect"};
  auto byName = [&](const char* n) -> const Step& {
    for (const Step& st : steps)
      if (std::string(st.name) == n) return st;
    return steps[0];
  };

  QElapsedTimer clock;
  clock.start();
  const qint64 until = static_cast<qint64>(m_opt.minutes * 60000);
  size_t w = 0, t = 0;
  while (true) {
    if (m_opt.maxSteps ? m_step >= m_opt.maxSteps : clock.elapsed() >= until) break;
    const Step* st;
    if (w < sizeof warmUp / sizeof *warmUp) {
      st = &byName(warmUp[w++]);
    } else if (t < sizeof tour / sizeof *tour) {
      st = &byName(tour[t++]);
    } else if (!m_sim->LineUp() && Random(0, 2) == 0) {
      st = &byName("Replug");
    } else {
      // Most of the day is spent connected: Connect weighs more while
      // there is no connection.
      auto weight = [&](const Step& x) {
        return x.run == &Soak::Connect && !Connected() ? 4 * x.weight : x.weight;
      };
      int total = 0;
      for (const Step& x : steps) total += weight(x);
      int pick = Random(0, total - 1);
      st = &steps[0];
      for (const Step& x : steps) {
        if (pick < weight(x)) {
          st = &x;
          break;
        }
        pick -= weight(x);
      }
    }
    ++m_step;
    m_stepName.store(st->name);
    m_recent.push_back(std::to_string(m_step) + " " + st->name + (Connected() ? " (connected)" : "") +
                       (m_sim->LineUp() ? "" : " (unplugged)") + (m_sim->Rebooting() ? " (rebooting)" : ""));
    if (m_recent.size() > 12) m_recent.pop_front();
    Beat();
    const bool wasConnected = Connected();
    // The first cycle is the measure: no port is lost in it.
    const bool warming = w <= sizeof warmUp / sizeof *warmUp && m_cycles == 0;
    if (warming) m_faults->SetLossFaults(false);
    (this->*st->run)();
    // The first cycle must run connected: the module misbehaves in it only
    // by its unsolicited lines and cut answers, so Connect gets a few tries.
    for (int i = 0; warming && st->run == &Soak::Connect && !Connected() && i < 3; ++i) {
      PumpFor(500);
      (this->*st->run)();
    }
    if (warming && st->run == &Soak::Connect && !Connected()) Fail("the first cycle could not connect");
    if (warming && wasConnected && !Connected() && st->run != &Soak::Disconnect)
      Fail("the first cycle lost its connection");
    Checkpoint();
    if (std::getenv("SOAK_TRACE"))
      std::fprintf(stderr, "step %ld %s: heap %zu KiB\n", m_step, st->name, HeapBytes() / 1024);
    // A cycle ends when a connection does.
    if (wasConnected && !Connected()) CheckMemory();
  }
  if (std::getenv("SOAK_PROFILE")) PrintHeapProfile("at the end");
  StopProgram();
  m_done.store(true);
  watchdog.join();
  m_sim->Stop();
  OverrideDeviceFactory(kChnlSerial, {});

  const FaultControl::Counts f = m_faults->Faults();
  const modemsim::ModemSim::Counts mb = m_sim->Misbehaviour();
  std::printf(
      "soak passed: seed %llu, %.1f minutes, %ld steps, %ld cycles, %ld connects, %ld restarts\n"
      "  port faults: %llu short reads, %llu EAGAIN writes, %llu short writes, %llu read EIO, %llu "
      "write EIO\n"
      "  module: %d unsolicited lines, %d cuts, %d reboots, %d unplugs, %d re-plugs; %ld connections "
      "lost\n"
      "  log: %llu bytes checked; slowest UI round trip %lld ms; heap after the first cycle %zu KiB, "
      "highest %zu KiB\n",
      static_cast<unsigned long long>(m_opt.seed), clock.elapsed() / 60000.0, m_step, m_cycles,
      m_connects, m_restarts, static_cast<unsigned long long>(f.shortReads),
      static_cast<unsigned long long>(f.writeEagain), static_cast<unsigned long long>(f.shortWrites),
      static_cast<unsigned long long>(f.readEio), static_cast<unsigned long long>(f.writeEio),
      mb.unsolicited, mb.splits, mb.reboots, mb.unplugs, mb.replugs, m_losses,
      static_cast<unsigned long long>(m_bytesChecked), static_cast<long long>(m_maxRoundTripMs),
      m_firstCycleHeap / 1024, m_maxHeap / 1024);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--minutes")
      o.minutes = std::atof(next().c_str());
    else if (a == "--seed")
      o.seed = std::strtoull(next().c_str(), nullptr, 10);
    else if (a == "--steps")
      o.maxSteps = std::atol(next().c_str());
    else {
      std::fprintf(stderr, "usage: quillon_soak [--minutes M] [--seed S] [--steps N]\n");
      return 2;
    }
  }
  // The offscreen platform's note on every raise() says nothing here.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
    if (msg.contains(QLatin1String("does not support raise()"))) return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, ctx, msg)));
  });
  QApplication app(argc, argv);
  Soak soak(o);
  return soak.Run();
}

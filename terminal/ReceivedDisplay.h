#pragma once
// The terminal's received-data routine with its state, its lock and the log
// file. ShowReceivedData may be called from any thread: it does the byte
// work under its own lock and hands the pane texts to a sink, which carries
// them to the user-interface thread in call order without waiting for it.

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "CommandWatch.h"
#include "LocalTime.h"
#include "LoginEchoMask.h"
#include "PinEchoMask.h"
#include "ReceivedDataFormatter.h"

enum class PaneId { Text, Hex };
enum class PieceStyle {
  Received,     // received text, plain
  ReceivedHex,  // received bytes in hex: bold, dark red
  HexEcho,      // a sent command in hex: bold, green
  LocalEcho,    // a sent command as typed: italic, blue
  Notice,       // a word from the terminal itself
};

struct PanePiece {
  PaneId pane;
  PieceStyle style;
  std::string bytes;  // Latin-1, one byte one character
};

class IPaneSink {
 public:
  virtual ~IPaneSink() = default;
  // Any thread; must not block on the user-interface thread.
  virtual void Post(std::vector<PanePiece>&& pieces) = 0;
  // The log file failed and logging is now off: one notice per failure.
  virtual void PostLogError(const std::string& message) = 0;
};

class CReceivedDisplay {
 public:
  // A block at least this large is part of a stream.
  static constexpr size_t kBulkBytes = 64 * 1024;

  CReceivedDisplay(IPaneSink& sink, ILocalClock& clock) : m_sink(sink), m_clock(clock) {}

  // Shows count bytes (never read past, never written, NULs allowed).
  void ShowReceivedData(const char* bytes, int count) {
    if (bytes && count > 0) ShowReceivedData(std::string_view(bytes, static_cast<size_t>(count)));
  }
  void ShowReceivedData(std::string_view bytes);

  // Settings read at each call; set from the user-interface thread.
  void SetTimeStampIn(bool on) { m_timeStampIn = on; }
  void SetTimeStampOut(bool on) { m_timeStampOut = on; }
  void SetHexView(bool on) { m_hexView = on; }
  bool TimeStampIn() const { return m_timeStampIn; }
  bool TimeStampOut() const { return m_timeStampOut; }
  bool HexView() const { return m_hexView; }

  // The command sent last (as sent) and the form in which its echo may be
  // shown and logged (a PIN or password masked). Both under the lock.
  // secret: a login password, whose echo is masked wherever it comes in
  // the bytes received after it, until it has come or the next command.
  void SetSentCommand(const std::string& sent, const std::string& shown, bool secret = false);
  std::string SentCommand();
  // Bytes held as a possible start of a login password's echo, and held
  // over two calls with no byte received between, are shown as they are:
  // nothing waits for long. Called by a timer on any thread.
  void ReleaseStaleEcho();

  // Whether the command sent last still waits for its final result: it
  // sees every byte shown here.
  CCommandWatch& CommandWatch() { return m_watch; }

  // Sent-side output of Execute, ordered with the received text. A CR that
  // ended the last block ends its line first.
  void Post(std::vector<PanePiece>&& pieces);
  // The Text pane was cleared: a CR still waiting for its LF goes with it.
  void DropHeldCr();
  void AppendLogFileLine(const std::string& text, const LocalTime& t);

  // The log file.
  void SetLogFilePath(const std::string& path);
  std::string LogFilePath();
  // Opens (creates) the file; false with error filled when it cannot be,
  // and logging stays off. newFile: the path was just chosen as a free name
  // and is created only if nothing has taken it since (LogFile.h).
  bool StartLogging(std::string* error = nullptr, bool newFile = false);
  // Writes the line not yet ended, then stops.
  void StopLogging();
  bool IsLogging() const { return m_logging; }
  // At exit: writes the line not yet ended.
  void FlushLogTail();

 private:
  // Masks, formats, shows and logs bytes that the login echo watch let go.
  void ShowLocked(std::string_view data, const LocalTime& t);
  void ReleaseEchoLocked(const LocalTime& t);
  void WriteLogLocked(const std::vector<std::string>& lines, const LocalTime& t);
  bool TakeLogTailLocked(std::string& line);

  IPaneSink& m_sink;
  ILocalClock& m_clock;
  std::atomic<bool> m_timeStampIn{false}, m_timeStampOut{false}, m_hexView{false};
  std::atomic<bool> m_logging{false};

  std::mutex m_lock;  // one block at a time: state, panes' order, file
  CLoginEchoMask m_loginEcho;  // first: the login password's echo
  int m_echoIdleTicks = 0;     // ReleaseStaleEcho calls since bytes came
  std::string m_echoOut;
  CPinEchoMask m_pinMask;  // in front of the formatter: panes and log see the same bytes
  CReceivedDataFormatter m_formatter;
  std::string m_masked;
  FormattedBlock m_block;
  std::string m_sent, m_shown;
  std::string m_logPath;
  CCommandWatch m_watch;
};

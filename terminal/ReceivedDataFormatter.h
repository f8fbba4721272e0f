#pragma once
// Turns one block of received bytes into what the terminal shows and logs:
// Text-pane pieces (carriage-return runs folded, a time stamp or blanks at
// each line start; CR LF and a lone CR each end a line), Hex-pane pieces
// ("%02x " per byte) and complete log lines (ended by CR LF). Pure: no widgets, no files, no locks; the caller serialises calls.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "LocalTime.h"

struct FormatterSettings {
  bool timeStampIn = false;   // "Time Stamp"
  bool timeStampOut = false;  // "Loc Echo TS"
  bool hexView = false;       // "Hex View"
  bool logging = false;       // log lines wanted
};

struct FormattedBlock {
  std::vector<std::string> text;  // Text-pane pieces, each one append
  std::vector<std::string> hex;   // Hex-pane pieces, each ending CR LF
  std::vector<std::string> log;   // "<<<:  " + line, without line end
  void Clear() {
    text.clear();
    hex.clear();
    log.clear();
  }
};

class CReceivedDataFormatter {
 public:
  static constexpr size_t kTextPiece = 16384;  // folded bytes per Text-pane append
  static constexpr size_t kHexPiece = 4096;    // bytes per Hex-pane line
  // An unterminated log line longer than this is written as it stands, so
  // a stream without line ends cannot grow the carry without bound.
  static constexpr size_t kLogCarryLimit = 1u << 20;

  // Formats count bytes; never reads past them, needs no terminating NUL.
  // lastCommand is the command sent last: a block that begins with it is the
  // module's echo and gets the time even when only "Loc Echo TS" is on.
  void Format(const char* bytes, size_t count, const FormatterSettings& s,
              std::string_view lastCommand, const LocalTime& t, FormattedBlock& out);

  // The received bytes of the line not yet ended, as a log line; empties it.
  bool TakeLogTail(std::string& line);

  // A CR that ended the last block waits to see whether an LF follows. When
  // something else is put into the Text pane first (an echo, a notice), or
  // the pane is cleared, it ends its line now: true when one was waiting
  // (the caller puts the CR into the pane, or drops it with the cleared
  // text). The next received byte starts a line.
  bool ReleaseHeldCr();
  void DropLogTail() { m_logCarry.clear(); }

 private:
  void FormatText(const char* b, size_t n, const FormatterSettings& s, std::string_view lastCommand,
                  const LocalTime& t, FormattedBlock& out, bool* endsCrLf);
  void FormatHex(const unsigned char* b, size_t n, const LocalTime& t, FormattedBlock& out);
  void SplitLog(const char* b, size_t n, FormattedBlock& out);

  // All three start set: the first block of a run starts a line.
  bool m_prevCr = true;
  bool m_lineStart = true;
  bool m_hexLineStart = true;
  bool m_crHeld = false;  // the last folded byte, a CR, is not in the pane yet
  std::string m_logCarry;
};

// Log prefix of received lines.
inline constexpr std::string_view kReceivedLogPrefix = "<<<:  ";

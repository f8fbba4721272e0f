#pragma once
// Pane text on its way from any thread to the user-interface thread.
//
// Posters (the received-data routine under its lock, Execute's echoes and
// notices) turn their pieces into pane text here, on their own thread: the
// line breaks made one (CR, LF and CR LF each end a line), module bytes
// from Latin-1 and the terminal's own notices from UTF-8. The user-interface
// thread then takes a pane's text in one go per turn, however many blocks
// were posted, and appends it as one edit of the pane.
//
// The Text pane shows a line longer than kLineChars as several display
// lines of that length, as a terminal wraps: the text document lays out a
// changed line whole at every append, so one that grew without bound (a
// stream without line ends) held the user-interface thread longer at each
// turn. The break is the pane's alone; the log file and the Hex pane keep
// the bytes as they came.
//
// The queue holds no more of a pane's text than the pane keeps (its
// scrollback): when the user-interface thread falls behind a fast stream,
// the oldest queued text, which the pane would drop right after adding it,
// is dropped here and the pane is emptied before the rest is added. The log
// file is the complete record.

#include <QString>

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "ReceivedDisplay.h"

// Received bytes as pane text: CR LF, a lone CR and a lone LF each make one
// line break; NUL is left out. pendingCr carries a CR that ended the last
// piece of the same pane, so that its LF in the next piece is not doubled.
std::string PaneLineBreaks(std::string_view bytes, bool& pendingCr);

// One style's text, line breaks as '\n'.
struct PaneChunk {
  PieceStyle style = PieceStyle::Received;
  QString text;
};

// What the user-interface thread takes for one pane in one turn.
struct PaneTake {
  // Queued text alone went past the pane's bound: everything the pane shows
  // is older than what it keeps, so it goes before the chunks are added.
  bool clearFirst = false;
  std::vector<PaneChunk> chunks;  // oldest first
  bool Empty() const { return !clearFirst && chunks.empty(); }
};

class CPaneQueue final : public IPaneSink {
 public:
  // Text kept in one chunk before a new one is started; the unit in which
  // text is taken and dropped.
  static constexpr qsizetype kChunkChars = 64 * 1024;
  // The longest display line of the Text pane; a longer line goes on in
  // the next one. The Hex pane's lines are bounded by its own rule.
  static constexpr qsizetype kLineChars = 512;

  // wake asks the user-interface thread for a turn; it is called on the
  // posting thread, outside the queue's lock, when text comes into a queue
  // that had none asked for, and must not block. logError carries the
  // display's log-file notice on as it is.
  CPaneQueue(std::function<void()> wake, std::function<void(const std::string&)> logError);

  void Post(std::vector<PanePiece>&& pieces) override;
  void PostLogError(const std::string& message) override { m_logError(message); }

  // The most a pane keeps: lines and characters. 0 lines: no bound.
  void SetBound(PaneId pane, qsizetype lines, qsizetype chars);

  // On the user-interface thread: up to max characters of a pane's text,
  // oldest first. True while any text is left in the queue: the caller asks
  // for its next turn itself, since no wake comes until the queue has been
  // emptied.
  bool Take(PaneId pane, qsizetype max, PaneTake& out);

  // The window ends a turn leaving text queued only for the waiting pane
  // (one out of view, whose text waits until it is shown) and asks for no
  // turn of its own: the next post asks for one again. False, and nothing
  // changes, when the other pane has text queued.
  bool RestWhileWaiting(PaneId waiting);

  // The panes were cleared. A CR that ended the text already taken went
  // with it, so an LF that follows is a line break of its own; a CR still
  // queued keeps its LF.
  void PanesCleared();

  // Characters queued for a pane (tests and diagnostics).
  qsizetype QueuedChars(PaneId pane);

 private:
  struct Chunk {
    PieceStyle style;
    QString text;
    qsizetype lines;  // line breaks in text
  };
  struct Pending {
    std::deque<Chunk> chunks;
    qsizetype chars = 0;
    qsizetype lines = 0;
    bool clearFirst = false;
    bool pendingCr = false;
    qsizetype lineChars = 0;  // the longest display line; 0: as the text comes
    qsizetype column = 0;     // characters of the last display line posted
    qsizetype boundLines = 0;
    qsizetype boundChars = 0;
  };

  Pending& Of(PaneId pane) { return pane == PaneId::Text ? m_text : m_hex; }
  void AddLocked(Pending& p, PieceStyle style, std::string_view bytes);
  void DropPastBoundLocked(Pending& p);
  static void TakeLocked(Pending& p, qsizetype max, PaneTake& out);

  std::function<void()> m_wake;
  std::function<void(const std::string&)> m_logError;
  std::mutex m_mu;
  Pending m_text, m_hex;
  bool m_wakeAsked = false;  // a turn was asked for and the queue not emptied since
};

#pragma once
// The terminal's log panes and its command line.

#include <QPlainTextEdit>
#include <QTextCursor>

#include <climits>

class QTextCharFormat;

// A read-only log pane. The Text pane turns a double-click and Enter into a
// re-send of a logged line; the Hex pane keeps the usual behaviour.
//
// The pane keeps a bounded scrollback: the oldest lines go first, and a view
// that shows the end follows new text while a view the user scrolled up
// stays on the text it shows, also while lines above it are dropped.
class CScrollEdit : public QPlainTextEdit {
  Q_OBJECT
 public:
  // Lines kept unless the setting says otherwise.
  static constexpr int kDefaultScrollback = 100000;
  // The pane also keeps at most this many characters per line of its
  // scrollback, so that long lines (a stream without line ends) cannot
  // defeat the bound.
  static constexpr int kCharsPerLine = 128;
  // The same for the Hex pane, whose lines are 12,288 characters long at a
  // high rate: the time its document takes to compact its storage after a
  // trim grows with what it holds (40 to 110 ms at 128 per line).
  static constexpr int kHexCharsPerLine = 32;

  CScrollEdit(bool textPane, QWidget* parent = nullptr);
  bool IsTextPane() const { return m_textPane; }

  // Lines kept; 0 keeps everything.
  void SetScrollback(int lines);
  int Scrollback() const { return m_scrollback; }
  int CharsPerLine() const { return m_textPane ? kCharsPerLine : kHexCharsPerLine; }

  // Appends at the end. A batch of appends is one edit of the document (it
  // lays out its text once, and only the lines in view) and ends with
  // FinishAppends, which places the view: a following view at the end.
  void Append(const QString& text, const QTextCharFormat& format);
  // First in a batch: everything shown goes (the text to come alone fills
  // the scrollback). A view the user scrolled up goes to the top.
  void DropAll();
  void FinishAppends();
  // Lines a trim removes at most in one piece: removing lines costs about
  // a microsecond each, so a quarter of a full pane at once (25,000 lines)
  // would hold the user-interface thread for tens of milliseconds.
  static constexpr int kTrimPieceLines = 4096;

  // More lines or characters than the scrollback keeps: a trim is owed.
  // The oldest go in batches, once the pane is a quarter over (every
  // removal may make the document compact its storage, a copy of all it
  // holds), and then in pieces until the pane is back at its bound.
  bool OverScrollback() const;
  // Drops the oldest lines past the scrollback, at most maxLines of them
  // (the rest stays owed); a view the user scrolled up stays on the text it
  // shows.
  void TrimScrollback(int maxLines = INT_MAX);

  // The view shows the last line.
  bool AtEnd() const;
  // The view follows the end: the user left it there (or Execute put it
  // there) and has not scrolled away since.
  bool Following() const { return m_follow; }
  void ScrollToEnd();

  // The line of the caret (flags 0) or the present selection (0xEEEE), as
  // a double-click or Enter takes it. False when there is no caret line.
  bool TakeLine(bool keepSelection, QString* text);

 signals:
  // Text pane only: a double-clicked line to re-send.
  void LineActivated(const QString& text);
  // Text pane only: Enter, to re-send the selection.
  void EnterPressed();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void BeginAppends();
  // The lines the pane holds (a line break at the end starts no line).
  int Lines() const;
  // Past the bound by more than a quarter of it (quarter) or at all.
  bool OverBound(bool quarter) const;
  // Drops the oldest lines past the bound, at most maxLines; the count of
  // lines dropped.
  int Trim(int maxLines);

  bool m_textPane;
  int m_scrollback = kDefaultScrollback;
  bool m_follow = true;
  bool m_trimming = false;  // a batch begun and the pane not yet back at its bound
  // Within a batch of appends (the view's changes are the batch's, not the
  // user's): the top line of the view when it began.
  bool m_appending = false;
  int m_viewLine = 0;
  int m_dropped = 0;  // lines dropped by DropAll in this batch
  QTextCursor m_edit;  // the batch's edit, open while m_editOpen
  bool m_editOpen = false;
};

// The command line: holds any Latin-1 byte, CR LF included; Enter reports
// to the terminal and never reaches a default button.
class CEnterEdit : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit CEnterEdit(QWidget* parent = nullptr);
  // The text as bytes (one character one byte; line breaks as typed).
  QByteArray Bytes() const;
  // The first character that has no single-byte form (Bytes() would send
  // it as '?'); 0 when there is none.
  char32_t FirstNonLatin1() const;
  void SetBytes(const QByteArray& bytes);
  // Characters as they are: one without a single-byte form stays, and
  // Execute refuses the line by naming it.
  void SetText(const QString& text);
  void InsertAtEnd(const QByteArray& bytes);

 signals:
  void EditComplete();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
};

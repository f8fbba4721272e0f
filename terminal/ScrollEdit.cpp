#include "ScrollEdit.h"

#include <QKeyEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextCharFormat>
#include <algorithm>
#include <QTextBlock>
#include <QTextDocument>

#include "CommandText.h"

CScrollEdit::CScrollEdit(bool textPane, QWidget* parent) : QPlainTextEdit(parent), m_textPane(textPane) {
  setReadOnly(true);
  setUndoRedoEnabled(false);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Following the end is the user's choice, made by where they scroll; the
  // view's own changes (a horizontal scroll bar coming, a new font, a
  // resize) keep a following view at the end.
  QScrollBar* bar = verticalScrollBar();
  connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
    if (!m_appending) m_follow = value >= bar->maximum();
  });
  connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int max) {
    if (!m_appending && m_follow) bar->setValue(max);
  });
}

void CScrollEdit::SetScrollback(int lines) {
  m_scrollback = std::max(0, lines);
  TrimScrollback();
}

void CScrollEdit::BeginAppends() {
  if (m_appending) return;
  m_appending = true;
  m_viewLine = verticalScrollBar()->value();
  m_dropped = 0;
}

void CScrollEdit::Append(const QString& text, const QTextCharFormat& format) {
  BeginAppends();
  if (!m_editOpen) {
    m_edit = QTextCursor(document());
    m_edit.movePosition(QTextCursor::End);
    m_edit.beginEditBlock();
    m_editOpen = true;
  }
  m_edit.insertText(text, format);
}

void CScrollEdit::DropAll() {
  BeginAppends();
  if (m_editOpen) {  // not first after all: what the batch added goes too
    m_edit.endEditBlock();
    m_editOpen = false;
  }
  m_dropped += document()->blockCount();
  clear();
}

void CScrollEdit::FinishAppends() {
  if (!m_appending) return;
  if (m_editOpen) {
    m_edit.endEditBlock();
    m_edit = QTextCursor();
    m_editOpen = false;
  }
  QScrollBar* bar = verticalScrollBar();
  if (m_follow) {
    bar->setValue(bar->maximum());
  } else {
    // Lines are one per block (no wrapping): the text that was at the top of
    // the view moved up by the lines dropped.
    bar->setValue(std::max(0, m_viewLine - m_dropped));
  }
  m_appending = false;
}

int CScrollEdit::Lines() const {
  const QTextDocument* doc = document();
  // Text that ends with a line break has an empty block after it, which is
  // no line of its own.
  return doc->lastBlock().length() <= 1 ? doc->blockCount() - 1 : doc->blockCount();
}

bool CScrollEdit::OverBound(bool quarter) const {
  if (m_scrollback <= 0) return false;
  const qint64 maxChars = static_cast<qint64>(m_scrollback) * CharsPerLine();
  const qint64 chars = document()->characterCount() - 1;  // without the document's own end
  const int lines = quarter ? m_scrollback + m_scrollback / 4 : m_scrollback;
  return Lines() > lines || chars > (quarter ? maxChars + maxChars / 4 : maxChars);
}

bool CScrollEdit::OverScrollback() const { return OverBound(!m_trimming); }

void CScrollEdit::TrimScrollback(int maxLines) {
  if (!OverScrollback()) {
    m_trimming = false;
    return;
  }
  // Pieces must keep up with what is added (short lines come many to a
  // turn's share): a pane half over its bound drops all it owes at once.
  const qint64 chars = document()->characterCount() - 1;
  const qint64 maxChars = static_cast<qint64>(m_scrollback) * CharsPerLine();
  if (Lines() > m_scrollback + m_scrollback / 2 || chars > maxChars + maxChars / 2) maxLines = INT_MAX;
  BeginAppends();
  m_dropped += Trim(std::max(1, maxLines));
  FinishAppends();
  m_trimming = OverBound(false);
}

int CScrollEdit::Trim(int maxLines) {
  QTextDocument* doc = document();
  const int lines = Lines();
  const qint64 maxChars = static_cast<qint64>(m_scrollback) * CharsPerLine();
  const qint64 chars = doc->characterCount() - 1;
  int dropBlocks = std::max(0, lines - m_scrollback);
  int cut = dropBlocks > 0 ? doc->findBlockByNumber(dropBlocks).position() : 0;
  if (chars - cut > maxChars) {
    const QTextBlock at = doc->findBlock(static_cast<int>(chars - maxChars));
    const QTextBlock next = at.next();
    if (next.isValid() && next.position() < chars) {
      cut = next.position();
      dropBlocks = next.blockNumber();
    } else {  // the last line alone is over the bound: its oldest characters go
      cut = static_cast<int>(chars - maxChars);
      dropBlocks = at.blockNumber();
    }
  }
  if (dropBlocks > maxLines) {  // whole lines now, the rest in later pieces
    dropBlocks = maxLines;
    cut = doc->findBlockByNumber(maxLines).position();
  }
  if (cut <= 0) return 0;
  QTextCursor c(doc);
  c.setPosition(cut, QTextCursor::KeepAnchor);
  c.removeSelectedText();
  return dropBlocks;
}

bool CScrollEdit::AtEnd() const {
  const QScrollBar* bar = verticalScrollBar();
  return bar->value() >= bar->maximum();
}

void CScrollEdit::ScrollToEnd() {
  m_follow = true;
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void CScrollEdit::changeEvent(QEvent* e) {
  QPlainTextEdit::changeEvent(e);
  if (e->type() != QEvent::FontChange) return;
  // The view's line count depends on the font, and the base measures it
  // anew only when the text's size changes: a resize to the same size
  // makes it do so now, and a following view stays at the end.
  QResizeEvent same(size(), size());
  QPlainTextEdit::resizeEvent(&same);
}

bool CScrollEdit::TakeLine(bool keepSelection, QString* text) {
  QTextCursor c = textCursor();
  if (!c.block().isValid()) return false;
  setFocus();
  if (!keepSelection) {
    c.movePosition(QTextCursor::StartOfBlock);
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    setTextCursor(c);
  }
  *text = c.selectedText();
  text->replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  return true;
}

void CScrollEdit::keyPressEvent(QKeyEvent* e) {
  if (m_textPane && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
    e->accept();
    emit EnterPressed();
    return;
  }
  QPlainTextEdit::keyPressEvent(e);
}

void CScrollEdit::mouseDoubleClickEvent(QMouseEvent* e) {
  if (!m_textPane) {
    QPlainTextEdit::mouseDoubleClickEvent(e);
    return;
  }
  setTextCursor(cursorForPosition(e->position().toPoint()));
  QString line;
  if (TakeLine(false, &line)) emit LineActivated(line);
  e->accept();
}

CEnterEdit::CEnterEdit(QWidget* parent) : QPlainTextEdit(parent) {
  setTabChangesFocus(false);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

namespace {

// The document makes a line break of CR, LF and CR LF alike. A line break
// in the edit stands for CR LF; a lone CR or LF is kept as its control
// picture so that every byte comes back as it went in.
constexpr char16_t kCrPicture = 0x240D;
constexpr char16_t kLfPicture = 0x240A;

QString ToDocument(QStringView text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
      out += QLatin1Char('\n');
      ++i;
    } else if (c == '\r') {
      out += QChar(kCrPicture);
    } else if (c == '\n') {
      out += QChar(kLfPicture);
    } else {
      out += QChar(c);
    }
  }
  return out;
}

}  // namespace

QByteArray CEnterEdit::Bytes() const {
  const QString raw = document()->toRawText();
  QByteArray out;
  out.reserve(raw.size());
  for (QChar ch : raw) {
    const char16_t u = ch.unicode();
    if (u == QChar::ParagraphSeparator || u == QChar::LineSeparator || u == '\n')
      out += "\r\n";
    else if (u == kCrPicture)
      out += '\r';
    else if (u == kLfPicture)
      out += '\n';
    else
      out += static_cast<char>(u < 256 ? u : '?');
  }
  return out;
}

char32_t CEnterEdit::FirstNonLatin1() const {
  // The pictures of CR and LF and the document's own line breaks stand for
  // single bytes.
  std::u16string raw = document()->toRawText().toStdU16String();
  for (char16_t& u : raw)
    if (u == kCrPicture || u == kLfPicture || u == QChar::ParagraphSeparator || u == QChar::LineSeparator) u = '\r';
  return ::FirstNonLatin1(raw);
}

void CEnterEdit::SetBytes(const QByteArray& bytes) { setPlainText(ToDocument(QString::fromLatin1(bytes))); }

void CEnterEdit::SetText(const QString& text) { setPlainText(ToDocument(text)); }

void CEnterEdit::InsertAtEnd(const QByteArray& bytes) {
  QTextCursor c = textCursor();
  c.movePosition(QTextCursor::End);
  c.insertText(ToDocument(QString::fromLatin1(bytes)));
  setTextCursor(c);
  ensureCursorVisible();
}

void CEnterEdit::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    e->accept();
    emit EditComplete();
    return;
  }
  QPlainTextEdit::keyPressEvent(e);
}

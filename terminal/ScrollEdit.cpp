#include "ScrollEdit.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

CScrollEdit::CScrollEdit(bool textPane, QWidget* parent) : QPlainTextEdit(parent), m_textPane(textPane) {
  setReadOnly(true);
  setUndoRedoEnabled(false);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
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
    QString line;
    if (TakeLine(true, &line)) emit LineActivated(line);
    e->accept();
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

QString ToDocument(const QByteArray& bytes) {
  QString out;
  out.reserve(bytes.size());
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      out += QLatin1Char('\n');
      ++i;
    } else if (c == '\r') {
      out += QChar(kCrPicture);
    } else if (c == '\n') {
      out += QChar(kLfPicture);
    } else {
      out += QChar(static_cast<uchar>(c));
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

void CEnterEdit::SetBytes(const QByteArray& bytes) { setPlainText(ToDocument(bytes)); }

void CEnterEdit::InsertAtEnd(const QByteArray& bytes) {
  QTextCursor c = textCursor();
  c.movePosition(QTextCursor::End);
  c.insertText(ToDocument(bytes));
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

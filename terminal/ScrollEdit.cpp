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

QByteArray CEnterEdit::Bytes() const {
  QString raw = document()->toRawText();
  raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  raw.replace(QChar::LineSeparator, QLatin1Char('\n'));
  return raw.toLatin1();
}

void CEnterEdit::SetBytes(const QByteArray& bytes) { setPlainText(QString::fromLatin1(bytes)); }

void CEnterEdit::InsertAtEnd(const QByteArray& bytes) {
  QTextCursor c = textCursor();
  c.movePosition(QTextCursor::End);
  c.insertText(QString::fromLatin1(bytes));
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

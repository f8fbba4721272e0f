#include "LimitedTextEdit.h"

#include <QSignalBlocker>
#include <QTextCursor>

CLimitedTextEdit::CLimitedTextEdit(int maxUnits, QWidget* parent)
    : QPlainTextEdit(parent), m_maxUnits(maxUnits) {
  connect(this, &QPlainTextEdit::textChanged, this, &CLimitedTextEdit::Enforce);
}

void CLimitedTextEdit::Enforce() {
  QString text = toPlainText();
  if (text.size() <= m_maxUnits) return;
  int keep = m_maxUnits;
  if (keep > 0 && text.at(keep - 1).isHighSurrogate()) --keep;
  text.truncate(keep);
  const QSignalBlocker block(this);
  setPlainText(text);
  moveCursor(QTextCursor::End);
}

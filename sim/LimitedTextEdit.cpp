/*
 * Cuts a text edit back to its limit after each change: textChanged runs Enforce, which walks the
 * text by the same per-character cost that Length adds up.
 */
#include "LimitedTextEdit.h"

#include <QSignalBlocker>
#include <QTextCursor>

#include "GsmAlphabet.h"

namespace {

// Units the character at i takes and how many UTF-16 units it spans.
std::pair<int, int> CharCost(const QString& text, qsizetype i, CLimitedTextEdit::Unit unit) {
  const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
  const int span = pair ? 2 : 1;
  if (unit == CLimitedTextEdit::kUtf16Units) return {span, span};
  return {gsm::ExtensionCode(text.at(i).unicode()) >= 0 ? 2 : 1, span};
}

}  // namespace

CLimitedTextEdit::CLimitedTextEdit(int maxLength, QWidget* parent, Unit unit)
    : QPlainTextEdit(parent), m_maxLength(maxLength), m_unit(unit) {
  connect(this, &QPlainTextEdit::textChanged, this, &CLimitedTextEdit::Enforce);
}

int CLimitedTextEdit::Length() const {
  const QString text = toPlainText();
  int n = 0;
  for (qsizetype i = 0; i < text.size();) {
    const auto [cost, span] = CharCost(text, i, m_unit);
    n += cost;
    i += span;
  }
  return n;
}

void CLimitedTextEdit::Enforce() {
  QString text = toPlainText();
  int n = 0;
  qsizetype keep = 0;
  while (keep < text.size()) {
    const auto [cost, span] = CharCost(text, keep, m_unit);
    // A character stays whole or goes whole: with a limit of 160 septets and 159 used, a euro sign
    // costs 2, would make 161 and is dropped.
    if (n + cost > m_maxLength) break;
    n += cost;
    keep += span;
  }
  if (keep == text.size()) return;
  text.truncate(keep);
  // Unblocked, setPlainText would emit textChanged and enter Enforce again. It also resets the
  // cursor, hence the move to the end.
  const QSignalBlocker block(this);
  setPlainText(text);
  moveCursor(QTextCursor::End);
}

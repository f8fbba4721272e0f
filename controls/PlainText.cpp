#include "PlainText.h"

#include "InputHold.h"

CPlainLabel::CPlainLabel(const QString& text, QWidget* parent) : QLabel(parent) {
  // Plain before the first text: never a moment as rich text.
  setTextFormat(Qt::PlainText);
  setText(text);
}

QString PlainToolTip(const QString& text) {
  if (text.isEmpty()) return {};
  // pre: blanks and line breaks as they are, one line per line as a plain
  // tooltip shows it (a long path is not broken at its slashes).
  return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

QMessageBox::StandardButton ShowPlainBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                         const QString& text, QMessageBox::StandardButtons buttons) {
  // A close made while the thread talked to the module ends the program
  // instead: no answer (a question's is No).
  if (!BoxMayOpen()) return QMessageBox::NoButton;
  QMessageBox box(icon, title, QString(), buttons, parent);
  box.setTextFormat(Qt::PlainText);
  box.setText(text);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

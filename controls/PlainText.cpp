#include "PlainText.h"

#include <QPointer>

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
  QPointer<QMessageBox> box = new QMessageBox(icon, title, QString(), buttons, parent);
  box->setTextFormat(Qt::PlainText);
  box->setText(text);
  // Asked once the box is built, right before it shows: building one takes
  // a while, and a close that comes meanwhile would be swallowed too. A
  // close made while the thread was busy ends the program instead: no
  // answer (a question's is No). What was handled meanwhile may have taken
  // the box away with its owner.
  if (!BoxMayOpen() || !box) {
    delete box.data();
    return QMessageBox::NoButton;
  }
  const int answer = box->exec();
  delete box.data();
  return static_cast<QMessageBox::StandardButton>(answer);
}

void ShowPlainNotice(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text) {
  const QPointer<QWidget> owner(parent);
  if (!BoxMayOpen()) return;
  if (parent && !owner) parent = nullptr;
  auto* box = new QMessageBox(icon, title, QString(), QMessageBox::Ok, parent);
  box->setTextFormat(Qt::PlainText);
  box->setText(text);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  box->show();
}

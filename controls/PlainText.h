#pragma once
// Text from a module, a device, a file name or the user, shown as it is.
// Qt's labels, tooltips and message boxes take text that looks like a tag
// for rich text, and rich text loads the local file an <img src=...> names:
// a module answering "<img src=/dev/zero>" would make the window read
// forever. Every label, tooltip and box of the program goes through these.

#include <QLabel>
#include <QMessageBox>
#include <QString>

// A label whose text is always plain text.
class CPlainLabel : public QLabel {
  Q_OBJECT
 public:
  explicit CPlainLabel(const QString& text = {}, QWidget* parent = nullptr);
  explicit CPlainLabel(QWidget* parent) : CPlainLabel(QString(), parent) {}
};

// The tooltip that shows text as it is (tooltips have no plain-text switch:
// the text is escaped and marked as rich text, so that "a & b" stays too).
// An empty text gives no tooltip.
QString PlainToolTip(const QString& text);

// A modal message box with plain text; the button pressed. None opens once
// the program is ending (BoxMayOpen): NoButton.
QMessageBox::StandardButton ShowPlainBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                         const QString& text,
                                         QMessageBox::StandardButtons buttons = QMessageBox::Ok);

// The same box, shown without waiting for its OK and not modal: the program
// goes on, and the window under it still takes the user's close. It frees
// itself when it closes. None opens once the program is ending.
void ShowPlainNotice(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text);

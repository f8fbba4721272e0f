#include "TriStateCheckBox.h"

#include <QKeyEvent>
#include <QMouseEvent>

CTriStateCheckBox::CTriStateCheckBox(const QString& text, QWidget* parent)
    : QCheckBox(text, parent) {
  setTristate(true);
  setAutoFillBackground(false);
  setAttribute(Qt::WA_NoSystemBackground, true);
}

Qt::CheckState CTriStateCheckBox::CellToCheckState(int cell) {
  switch (cell) {
    case 1: return Qt::Checked;
    case 2: return Qt::PartiallyChecked;
    default: return Qt::Unchecked;
  }
}

int CTriStateCheckBox::CheckStateToCell(Qt::CheckState state) {
  switch (state) {
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
    default: return 0;
  }
}

bool CTriStateCheckBox::hitButton(const QPoint&) const { return false; }
void CTriStateCheckBox::nextCheckState() {}
void CTriStateCheckBox::mousePressEvent(QMouseEvent* event) { event->accept(); }
void CTriStateCheckBox::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void CTriStateCheckBox::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

void CTriStateCheckBox::keyPressEvent(QKeyEvent* event) {
  // Space would toggle; other keys (Tab, arrows) keep their focus handling.
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Select) {
    event->accept();
    return;
  }
  QCheckBox::keyPressEvent(event);
}

void CTriStateCheckBox::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Select) {
    event->accept();
    return;
  }
  QCheckBox::keyReleaseEvent(event);
}

#include "ImageButton.h"

#include <QPainter>
#include <QPen>

CImageButton::CImageButton(QWidget* parent) : QToolButton(parent) {
  setAutoRaise(true);
  setToolButtonStyle(Qt::ToolButtonIconOnly);
  setAttribute(Qt::WA_Hover);  // repaint on enter and leave
}

void CImageButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QIcon::Mode mode = !isEnabled()                   ? QIcon::Disabled
                           : underMouse() || isDown()     ? QIcon::Active
                                                          : QIcon::Normal;
  QRect r(QPoint(0, 0), iconSize());
  r.moveCenter(rect().center());
  if (isDown()) r.translate(1, 1);  // pressed: the picture sinks a little
  icon().paint(&p, r, Qt::AlignCenter, mode, QIcon::Off);
  if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
    // Focus reached by the keyboard: a dotted ring around the round picture.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette().color(QPalette::Highlight), 1.5, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
  }
}

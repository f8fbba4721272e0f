#pragma once
// What the terminal tools' small dialogs share: the template's dialog units
// at this system's dialog font (6 x 13 pixel base units: 1.5 pixels across,
// 1.625 down), and the light face the progress and reflash dialogs paint.

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QRect>

inline int Dx(int dlu) { return dlu * 3 / 2; }
inline int Dy(int dlu) { return dlu * 13 / 8; }

inline void PaintToolFace(QPainter& p, const QRect& r) {
  QLinearGradient g(0, r.top(), 0, r.top() + r.height());
  g.setColorAt(0, QColor(234, 242, 254));
  g.setColorAt(1, QColor(205, 220, 244));
  p.fillRect(r, g);
}

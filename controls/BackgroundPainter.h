#pragma once
// A window's background picture: rendered once from our artwork, drawn at the
// window's top-left corner at its own size from the window's paintEvent,
// before the children paint over it. Windows hold one by value.

#include <QPixmap>
#include <QSize>
#include <QString>

class QPainter;

class CBackgroundPainter {
 public:
  // Renders an SVG (a resource path such as ":/sim/page.svg") at size, in
  // device-independent pixels, sharp at the screen's pixel ratio. False,
  // and no picture, when the SVG cannot be read.
  bool Load(const QString& svgPath, QSize size);

  // Draws the picture at (0, 0) in m_sizeBackground with a plain copy;
  // true (nothing else needs to erase the background).
  bool OnEraseBkgnd(QPainter& painter) const;

  QPixmap m_bmpBackground;
  QSize m_sizeBackground;  // the picture's width and height in pixels
};

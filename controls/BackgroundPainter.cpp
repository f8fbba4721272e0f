/*
 * Renders an SVG once into a pixmap, which each later paint only copies.
 */
#include "BackgroundPainter.h"

#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

bool CBackgroundPainter::Load(const QString& svgPath, QSize size) {
  // Cleared first, so a failed load leaves no older picture behind.
  m_bmpBackground = QPixmap();
  m_sizeBackground = QSize();
  QSvgRenderer renderer(svgPath);
  if (!renderer.isValid() || size.isEmpty()) return false;
  const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
  // At a ratio of 2, a 100 x 50 size gives 200 x 100 real pixels.
  QPixmap pm(size * dpr);
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  {
    QPainter p(&pm);
    renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
  }
  m_bmpBackground = pm;
  m_sizeBackground = size;
  return true;
}

bool CBackgroundPainter::OnEraseBkgnd(QPainter& painter) const {
  if (!m_bmpBackground.isNull()) {
    const QPainter::CompositionMode mode = painter.compositionMode();
    // Source mode replaces the pixels, alpha included, instead of blending.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawPixmap(QRect(QPoint(0, 0), m_sizeBackground), m_bmpBackground);
    painter.setCompositionMode(mode);
  }
  return true;
}

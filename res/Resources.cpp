#include "Resources.h"

#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

#include <mutex>

static void InitOnce() { Q_INIT_RESOURCE(quillon); }

void InitQuillonResources() {
  static std::once_flag once;
  std::call_once(once, InitOnce);
}

QPixmap ArtPixmap(const QString& name, QSize size) {
  InitQuillonResources();
  QSvgRenderer renderer(QString(":/res/%1.svg").arg(name));
  if (!renderer.isValid()) return {};
  // Sharp on high-density screens: render at the screen's pixel ratio.
  const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
  QPixmap pm(size * dpr);
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
  return pm;
}

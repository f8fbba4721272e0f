#include "Resources.h"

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
  QPixmap pm(size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  renderer.render(&p);
  return pm;
}

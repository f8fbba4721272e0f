#include "TransparentControls.h"

#include <QPainter>
#include <QStyle>

namespace {

void MakeTransparent(QWidget* w) {
  w->setAutoFillBackground(false);
  w->setAttribute(Qt::WA_NoSystemBackground, true);
}

}  // namespace

CTransparentCheckBox::CTransparentCheckBox(const QString& text, QWidget* parent)
    : QCheckBox(text, parent) {
  MakeTransparent(this);
}

CTransparentRadioButton::CTransparentRadioButton(const QString& text, QWidget* parent)
    : QRadioButton(text, parent) {
  MakeTransparent(this);
}

CTransparentCStatic::CTransparentCStatic(const QString& text, QWidget* parent)
    : CPlainLabel(text, parent) {
  MakeTransparent(this);
}

CWhiteBkgndCStatic::CWhiteBkgndCStatic(const QString& text, QWidget* parent)
    : CPlainLabel(text, parent) {
  MakeTransparent(this);
}

QRect CWhiteBkgndCStatic::TextCellRect() const {
  if (text().isEmpty()) return {};
  const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  int flags = static_cast<int>(QStyle::visualAlignment(layoutDirection(), alignment()));
  if (wordWrap()) flags |= Qt::TextWordWrap;
  return fontMetrics().boundingRect(area, flags, text()).intersected(rect());
}

void CWhiteBkgndCStatic::paintEvent(QPaintEvent* event) {
  {
    QPainter p(this);
    p.fillRect(TextCellRect(), Qt::white);
  }
  QLabel::paintEvent(event);
}

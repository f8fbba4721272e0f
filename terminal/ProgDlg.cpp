#include "ProgDlg.h"

#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <climits>

#include "PlainText.h"
#include "ToolDialogLook.h"

namespace {

// The bar counts in int; a huge file is scaled down to fit.
int BarValue(int64_t v, int64_t count) {
  if (count <= INT_MAX) return static_cast<int>(v);
  return static_cast<int>(v / (count / INT_MAX + 1));
}

}  // namespace

CProgDlg::CProgDlg(QWidget* owner, int64_t chunkCount)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), m_nChunkCount(chunkCount) {
  setObjectName(QStringLiteral("CProgDlg"));
  setModal(true);

  m_btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  m_btnCancel->setObjectName(QStringLiteral("m_btnCancel"));
  m_btnCancel->setAutoDefault(false);
  m_btnCancel->setStyleSheet(QStringLiteral(
      "QPushButton { background-color: rgb(234,242,254); border: 1px solid rgb(120,140,180); padding: 2px 8px; }"
      "QPushButton:pressed { background-color: rgb(205,220,244); }"));
  // The template's place, right edge kept; never smaller than its text.
  const QSize cancel = QSize(Dx(50), Dy(14)).expandedTo(m_btnCancel->sizeHint());
  m_btnCancel->setGeometry(Dx(167 + 50) - cancel.width(), Dy(7), cancel.width(), cancel.height());

  // The texts as tall as the font needs; the name runs up to the button and
  // a long one is shortened in the middle, whole in its tooltip.
  const int textHeight = std::max(Dy(8), fontMetrics().height());
  m_staticName = new CPlainLabel(this);  // a file name, as it is
  m_staticName->setObjectName(QStringLiteral("m_staticName"));
  m_staticName->setGeometry(Dx(16), std::max(Dy(15), m_btnCancel->geometry().bottom() - textHeight),
                            m_btnCancel->x() - 8 - Dx(16), textHeight);
  m_staticSize = new CPlainLabel(this);
  m_staticSize->setObjectName(QStringLiteral("m_staticSize"));
  m_staticSize->setGeometry(Dx(16), std::max(Dy(29), m_staticName->geometry().bottom() + 4), Dx(136), textHeight);
  m_progress = new QProgressBar(this);
  m_progress->setObjectName(QStringLiteral("m_progress"));
  const int barHeight = std::max(Dy(16), m_progress->sizeHint().height());
  m_progress->setGeometry(Dx(16), std::max(Dy(44), m_staticSize->geometry().bottom() + 6), Dx(201), barHeight);
  m_progress->setRange(0, BarValue(chunkCount, chunkCount));
  m_progress->setValue(0);
  setFixedSize(Dx(231), std::max(Dy(80), m_progress->geometry().bottom() + Dy(12)));

  connect(m_btnCancel, &QPushButton::clicked, this, &CProgDlg::CancelTransfer);
}

void CProgDlg::SetTexts(const QString& name, const QString& size) {
  m_staticName->setToolTip(PlainToolTip(name));
  m_staticName->setText(fontMetrics().elidedText(name, Qt::ElideMiddle, m_staticName->width()));
  m_staticSize->setText(size);
}

void CProgDlg::SetPosition(int64_t chunkIndex) {
  m_progress->setValue(BarValue(std::clamp<int64_t>(chunkIndex, 0, m_nChunkCount), m_nChunkCount));
}

void CProgDlg::paintEvent(QPaintEvent*) {
  // No caption: a light face and a frame that tell it from the terminal.
  QPainter p(this);
  PaintToolFace(p, rect());
  p.setPen(QColor(90, 110, 150));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

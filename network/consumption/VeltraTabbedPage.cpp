#include "VeltraTabbedPage.h"

#include <QBoxLayout>
#include <QFrame>
#include <QMouseEvent>
#include <QTabBar>

CVeltraTabbedPage::CVeltraTabbedPage(CVeltraDlg* owner, const QString& caption, int count) : m_owner(owner) {
  QFont bold = font();
  bold.setBold(true);
  setFont(bold);

  m_tabBar = new QTabBar(this);
  m_tabBar->setUsesScrollButtons(false);  // every tab in view
  m_tabBar->setExpanding(false);
  m_tabBar->setDrawBase(false);
  for (int k = 1; k <= count; ++k) m_tabBar->addTab(QStringLiteral("%1 %2").arg(caption).arg(k));
  m_frame = new QFrame(this);
  m_frame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(10, 10, 10, 10);
  root->setSpacing(0);
  root->addWidget(m_tabBar);
  root->addWidget(m_frame, 1);

  m_tabBar->installEventFilter(this);
  connect(m_tabBar, &QTabBar::currentChanged, this, [this](int k) {
    if (k >= 0 && k != m_nSelected) Select(k);
  });
}

void CVeltraTabbedPage::SetEditor(QWidget* editor) {
  m_editor = editor;
  auto* frameLayout = new QVBoxLayout(m_frame);
  frameLayout->setContentsMargins(0, 0, 0, 0);
  frameLayout->addWidget(editor);
}

bool CVeltraTabbedPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_tabBar && event->type() == QEvent::MouseButtonPress) {
    auto* e = static_cast<QMouseEvent*>(event);
    const int k = m_tabBar->tabAt(e->position().toPoint());
    if (e->button() == Qt::LeftButton && k >= 0) Select(k);
  }
  return QWidget::eventFilter(watched, event);
}

void CVeltraTabbedPage::Refresh() {
  m_nSelected = 0;
  m_tabBar->setCurrentIndex(0);
  Select(0);
}

void CVeltraTabbedPage::SetContentEnabled(bool enabled) {
  m_tabBar->setEnabled(enabled);
  m_editor->setEnabled(enabled);
}

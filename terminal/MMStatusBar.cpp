#include "MMStatusBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

#include "PlainText.h"

MMStatusBar::MMStatusBar(QWidget* parent) : QFrame(parent) {
  m_layout = new QHBoxLayout(this);
  m_layout->setContentsMargins(2, 1, 2, 1);
  m_layout->setSpacing(2);
  setAutoFillBackground(true);
}

bool MMStatusBar::SetIndicatorsEx(const std::vector<int>& ids, const std::vector<QString>& tips,
                                  const std::vector<QIcon>& icons) {
  if (ids.empty()) return false;
  for (auto& p : m_panes) delete p.box;
  m_panes.clear();
  for (size_t i = 0; i < ids.size(); ++i) {
    Pane p;
    p.id = ids[i];
    p.box = new QWidget(this);
    p.box->setObjectName(QStringLiteral("statusPane%1").arg(i));
    auto* lay = new QHBoxLayout(p.box);
    lay->setContentsMargins(1, 0, 1, 0);
    lay->setSpacing(2);
    p.icon = new QLabel(p.box);
    p.icon->setFixedSize(8, 8);
    p.icon->hide();
    // Port paths and file names are shown as they are.
    p.text = new CPlainLabel(p.box);
    p.text->installEventFilter(this);  // a shortened text follows the pane's width
    lay->addWidget(p.icon);
    lay->addWidget(p.text, 1);
    m_layout->addWidget(p.box, i == 0 ? 1 : 0);
    m_panes.push_back(p);
    if (i < tips.size() && !tips[i].isEmpty()) SetPaneTip(static_cast<int>(i), tips[i]);
    if (i < icons.size() && !icons[i].isNull()) SetPaneIcon(static_cast<int>(i), icons[i]);
  }
  return true;
}

int MMStatusBar::PaneId(int pane) const {
  return pane >= 0 && pane < PaneCount() ? m_panes[pane].id : -1;
}

void MMStatusBar::SetPaneText(int pane, const QString& text) {
  if (pane < 0 || pane >= PaneCount()) return;
  m_panes[pane].fullText = text;
  ShowText(m_panes[pane]);
}

QString MMStatusBar::PaneText(int pane) const {
  return pane >= 0 && pane < PaneCount() ? m_panes[pane].fullText : QString();
}

void MMStatusBar::SetPaneElide(int pane, Qt::TextElideMode mode) {
  if (pane < 0 || pane >= PaneCount()) return;
  m_panes[pane].elide = mode;
  ShowText(m_panes[pane]);
}

QString MMStatusBar::ShownPaneText(int pane) const {
  return pane >= 0 && pane < PaneCount() ? m_panes[pane].text->text() : QString();
}

QString MMStatusBar::PaneTip(int pane) const {
  return pane >= 0 && pane < PaneCount() ? m_panes[pane].shownTip : QString();
}

void MMStatusBar::ShowText(Pane& p) {
  QString shown = p.fullText;
  if (p.elide != Qt::ElideNone)
    shown = p.text->fontMetrics().elidedText(p.fullText, p.elide, p.text->contentsRect().width());
  if (p.text->text() != shown) p.text->setText(shown);
  const QString tip = shown != p.fullText ? p.fullText : p.tip;
  p.shownTip = tip;
  p.box->setToolTip(PlainToolTip(tip));
}

bool MMStatusBar::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::Resize) {
    for (Pane& p : m_panes)
      if (p.text == watched && p.elide != Qt::ElideNone) ShowText(p);
  }
  return QFrame::eventFilter(watched, e);
}

void MMStatusBar::SetPaneIcon(int pane, const QIcon& icon, const QString& iconName) {
  if (pane < 0 || pane >= PaneCount()) return;
  Pane& p = m_panes[pane];
  p.iconName = iconName;
  if (icon.isNull()) {
    p.icon->clear();
    p.icon->hide();
  } else {
    p.icon->setPixmap(icon.pixmap(8, 8));
    p.icon->show();
  }
}

QString MMStatusBar::PaneIconName(int pane) const {
  return pane >= 0 && pane < PaneCount() ? m_panes[pane].iconName : QString();
}

void MMStatusBar::SetPaneTip(int pane, const QString& tip) {
  if (pane < 0 || pane >= PaneCount()) return;
  m_panes[pane].tip = tip;
  ShowText(m_panes[pane]);
}

void MMStatusBar::SetPaneWidth(int pane, int width) {
  if (pane < 0 || pane >= PaneCount()) return;
  if (width > 0) {
    m_panes[pane].box->setFixedWidth(width);
    m_layout->setStretchFactor(m_panes[pane].box, 0);
  } else {
    m_panes[pane].box->setMinimumWidth(0);
    m_panes[pane].box->setMaximumWidth(QWIDGETSIZE_MAX);
    m_layout->setStretchFactor(m_panes[pane].box, 1);
  }
}

void MMStatusBar::SetBackground(const QColor& c) {
  QPalette pal = palette();
  pal.setColor(QPalette::Window, c);
  setPalette(pal);
}

void MMStatusBar::mouseDoubleClickEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  for (const Pane& p : m_panes) {
    if (p.box->geometry().contains(pos)) {
      emit PaneCommand(p.id);
      break;
    }
  }
  e->accept();
}

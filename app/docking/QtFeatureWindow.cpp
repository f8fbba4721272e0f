#include "QtFeatureWindow.h"

QtFeatureWindow::QtFeatureWindow(QWidget* window, FeatureSlots& table, int slot, Steps steps,
                                 int settleMs)
    : m_window(window),
      m_watcher(new WindowMoveWatcher(window, settleMs)),
      m_steps(std::move(steps)) {
  m_watcher->onMoveEnded = [&table, slot] { table.DockFeatureDialog(slot, kDockOnMoveEnd); };
  m_watcher->AddDockAction([&table, slot] { table.DockFeatureDialog(slot, kDockToggle); });
}

// The watcher refers to the slot table: it goes with the adapter.
QtFeatureWindow::~QtFeatureWindow() { delete m_watcher; }

DockRect QtFeatureWindow::WindowRect() const {
  return m_window && m_watcher ? ToDockRect(m_watcher->Frame()) : DockRect{};
}

DockRect QtFeatureWindow::MinimumFrame() const {
  if (!m_window || !m_watcher) return {};
  const QWidget& w = *m_window;
  const QSize decorations = m_watcher->Frame().size() - w.size();
  const QSize client = w.minimumSize().expandedTo(w.minimumSizeHint()).boundedTo(w.size());
  return DockRect{0, 0, client.width() + decorations.width(), client.height() + decorations.height()};
}

void QtFeatureWindow::MoveTo(const DockRect& r) {
  if (m_watcher) m_watcher->MoveWindow(r);
}

void QtFeatureWindow::HideWindow() {
  if (m_window) m_window->hide();
}

void QtFeatureWindow::Prepare(bool connected, bool justCreated) {
  if (m_steps.prepare) m_steps.prepare(connected, justCreated);
  // The size Qt would give it at its first showing, before it is placed by
  // size (a placement sets the size and Qt's own adjustment no longer runs).
  if (m_window && !m_window->testAttribute(Qt::WA_Resized)) m_window->adjustSize();
}

void QtFeatureWindow::ShowAndActivate() {
  if (!m_window) return;
  m_window->showNormal();
  m_window->raise();
  m_window->activateWindow();
}

void QtFeatureWindow::AfterShow() {
  if (m_steps.afterShow) m_steps.afterShow();
}

bool QtFeatureWindow::IsSerialIdle() {
  return m_steps.isSerialIdle ? m_steps.isSerialIdle() : true;
}

bool QtFeatureWindow::IsCallRunning() {
  return m_steps.isCallRunning ? m_steps.isCallRunning() : false;
}

void QtFeatureWindow::EndCallAndWait() {
  if (m_steps.endCallAndWait) m_steps.endCallAndWait();
}

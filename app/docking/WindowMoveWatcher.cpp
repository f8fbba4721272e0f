#include "WindowMoveWatcher.h"

#include <QAction>
#include <QEvent>
#include <QWidget>

DockRect ToDockRect(const QRect& frame) {
  return DockRect{frame.x(), frame.y(), frame.x() + frame.width(), frame.y() + frame.height()};
}

QRect ToQRect(const DockRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

WindowMoveWatcher::WindowMoveWatcher(QWidget* window, int settleMs)
    : QObject(window), m_window(window) {
  m_settle.setSingleShot(true);
  m_settle.setInterval(settleMs);
  connect(&m_settle, &QTimer::timeout, this, [this] {
    if (m_window && m_window->isVisible() && onMoveEnded) onMoveEnded();
  });
  window->installEventFilter(this);
}

void WindowMoveWatcher::MoveWindow(const DockRect& r) {
  if (!m_window) return;
  QWidget& w = *m_window;
  const QRect target = ToQRect(r);
  // The frame may be larger than the client area by the decorations.
  const QSize decorations = w.frameGeometry().size() - w.size();
  const QSize client = target.size() - decorations;
  if (client != w.size() && client.isValid()) w.resize(client);
  const QPoint shift = target.topLeft() - w.frameGeometry().topLeft();
  if (!shift.isNull()) {
    m_expectedPos = target.topLeft();
    // pos() and the frame differ by the decorations on some platforms.
    w.move(w.pos() + shift);
  }
  w.show();
}

QAction* WindowMoveWatcher::AddDockAction(std::function<void()> toggle) {
  auto* action = new QAction(QStringLiteral("Dock/Undock"), m_window);
  action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
  action->setShortcutContext(Qt::WindowShortcut);
  connect(action, &QAction::triggered, this, [toggle = std::move(toggle)] { toggle(); });
  m_window->addAction(action);
  m_window->setContextMenuPolicy(Qt::ActionsContextMenu);
  return action;
}

bool WindowMoveWatcher::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_window) {
    if (event->type() == QEvent::Move) {
      if (m_expectedPos && m_window->frameGeometry().topLeft() == *m_expectedPos) {
        // Our own move arriving (the window system may report it late).
        m_expectedPos.reset();
      } else if (m_window->isVisible()) {
        if (onMove) onMove();
        m_settle.start();
      }
    } else if (event->type() == QEvent::Hide) {
      m_settle.stop();
    }
  }
  return QObject::eventFilter(watched, event);
}

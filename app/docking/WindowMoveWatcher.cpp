#include "WindowMoveWatcher.h"

#include <QAction>
#include <QEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace {

// Enough for the follow moves of a fast drag of the main window while the
// window system is slow to report them.
constexpr std::size_t kMaxOwnPositions = 64;

}  // namespace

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
  const QRect frame = window->frameGeometry();
  const QRect client = window->geometry();
  m_decorations = QMargins(client.left() - frame.left(), client.top() - frame.top(),
                           frame.right() - client.right(), frame.bottom() - client.bottom());
  window->installEventFilter(this);
}

QMargins WindowMoveWatcher::Decorations() const {
  // QWidget::frameGeometry() keeps the frame the window had when the window
  // system last moved or resized it; a window shown again can keep "no
  // frame" from before the window manager put its frame back on. The
  // window's own platform window knows the frame it has now.
  if (m_window && m_window->isVisible()) {
    if (const QWindow* handle = m_window->windowHandle()) {
      const QMargins now = handle->frameMargins();
      if (!now.isNull()) m_decorations = now;
    }
  }
  if (m_decorations.isNull() && m_window) {
    // Never framed yet: the window manager frames it as it framed the window
    // it belongs to, so that the first placement is right.
    const QWidget* owner = m_window->parentWidget() ? m_window->parentWidget()->window() : nullptr;
    if (owner && owner->isVisible())
      if (const QWindow* handle = owner->windowHandle()) return handle->frameMargins();
  }
  return m_decorations;
}

QRect WindowMoveWatcher::Frame() const {
  if (!m_window) return {};
  return m_window->geometry().marginsAdded(Decorations());
}

void WindowMoveWatcher::MoveWindow(const DockRect& r) {
  if (!m_window) return;
  QWidget& w = *m_window;
  // The client area is placed, not the frame: Qt turns a frame position into
  // a client position with the same frame it may have wrong.
  QRect client = ToQRect(r).marginsRemoved(Decorations());
  if (!client.isValid()) client.setSize(w.size());
  if (client != w.geometry()) {
    if (client.topLeft() != w.geometry().topLeft()) {
      if (m_ownPositions.size() == kMaxOwnPositions) m_ownPositions.erase(m_ownPositions.begin());
      m_ownPositions.push_back(client.topLeft());
    }
    w.setGeometry(client);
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
      const QPoint at = m_window->geometry().topLeft();
      if (std::find(m_ownPositions.begin(), m_ownPositions.end(), at) != m_ownPositions.end()) {
        // One of the program's own moves, or the window system's (maybe
        // late) report of it.
      } else {
        // The user (or the window manager) moved it: reports of the
        // program's earlier moves have all come in before this one.
        m_ownPositions.clear();
        if (m_window->isVisible()) {
          if (onMove) onMove();
          m_settle.start();
        }
      }
    } else if (event->type() == QEvent::Hide) {
      m_settle.stop();
    }
  }
  return QObject::eventFilter(watched, event);
}

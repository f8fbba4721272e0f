#pragma once
// The window-system side of docking. Linux window managers have no
// "end of move" message and no title-bar double-click for us: the end of a
// move is a move followed by quiet for a short while, and docking by hand is
// a "Dock/Undock" action (context menu and Ctrl+D). Moves the program makes
// itself are not reported, so they never start a docking of their own.

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <functional>
#include <vector>

#include "DockGeometry.h"

class QAction;
class QWidget;

inline constexpr int kMoveSettleMs = 300;

// {x, y, x + width, y + height} of a frame rectangle, and back.
DockRect ToDockRect(const QRect& frame);
QRect ToQRect(const DockRect& r);

class WindowMoveWatcher : public QObject {
 public:
  explicit WindowMoveWatcher(QWidget* window, int settleMs = kMoveSettleMs);

  std::function<void()> onMove;       // every move that the program did not make
  std::function<void()> onMoveEnded;  // those moves have stopped for settleMs

  // The window's frame (title bar and borders included) where the window
  // system has it now.
  QRect Frame() const;
  // Moves (and resizes, when the size differs) the window's frame to r and
  // shows it, without reporting the move.
  void MoveWindow(const DockRect& r);
  // Adds the "Dock/Undock" action to the window.
  QAction* AddDockAction(std::function<void()> toggle);

  bool MoveEndPending() const { return m_settle.isActive(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QMargins Decorations() const;

  QPointer<QWidget> m_window;
  QTimer m_settle;
  // Where the program put the window's client area since the window system
  // last moved it on its own: the window system reports each of these
  // positions, some of them after the program has moved the window on again.
  std::vector<QPoint> m_ownPositions;
  // The window manager's frame as last seen on the shown window: a hidden
  // window has none, yet gets it back when shown again.
  mutable QMargins m_decorations;
};

#pragma once
// The window-system side of docking. Linux window managers have no
// "end of move" message and no title-bar double-click for us: the end of a
// move is a move followed by quiet for a short while, and docking by hand is
// a "Dock/Undock" action (context menu and Ctrl+D). Moves the program makes
// itself are not reported, so they never start a docking of their own.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <functional>
#include <optional>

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

  // Moves (and resizes, when the size differs) the window's frame to r and
  // shows it, without reporting the move.
  void MoveWindow(const DockRect& r);
  // Adds the "Dock/Undock" action to the window.
  QAction* AddDockAction(std::function<void()> toggle);

  bool MoveEndPending() const { return m_settle.isActive(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> m_window;
  QTimer m_settle;
  std::optional<QPoint> m_expectedPos;
};

#pragma once
// Where a feature window goes when it is released or double-clicked next to
// the main window. Pure geometry: no window system, no Qt.
//
// Rectangles are window (frame) rectangles in screen coordinates with an
// exclusive right and bottom edge: right = left + width. A Qt caller builds
// them from frameGeometry() as {x, y, x + width, y + height}.

#include <optional>

struct DockRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const DockRect&) const = default;
};

// The docked window overlaps the main window's right edge by this much.
inline constexpr int kDockOverlap = 14;
// A window is near when its top-left corner lies closer than this to the
// main window's top-right corner in both axes.
inline constexpr int kDockNearDistance = 50;

// Slot of the consumption-monitor window: it keeps no undocked rectangle.
inline constexpr int kSlotWithoutUndockedRect = 5;

enum DockMode : int {
  kDockOnMoveEnd = 0,   // the user released the window after a move
  kDockToggle = 1,      // the Dock/Undock action (title-bar double-click)
};

// w moved to the docked position beside m, its size kept.
DockRect DockedRect(const DockRect& w, const DockRect& m);
bool IsNearMain(const DockRect& w, const DockRect& m);
bool IsAtDockedPosition(const DockRect& w, const DockRect& m);

// What DockFeatureDialog does to one window.
struct DockOutcome {
  bool docked = false;                  // new docked entry of the slot
  std::optional<DockRect> moveTo;       // move (and show) the window here; none: leave it
  std::optional<DockRect> saveUndocked; // store as the slot's undocked rectangle
};

// w and m: the feature and main window rectangles; undocked: the rectangle
// saved at the window's last docking, if any.
DockOutcome DecideDock(const DockRect& w, const DockRect& m, int slot, int mode,
                       const std::optional<DockRect>& undocked);

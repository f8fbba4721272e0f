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
  bool Empty() const { return Width() <= 0 || Height() <= 0; }
  bool operator==(const DockRect&) const = default;
};

// A window is near when its top-left corner lies closer than this to the
// main window's top-right corner in both axes.
inline constexpr int kDockNearDistance = 50;

// Slot of the consumption-monitor window: it keeps no undocked rectangle.
inline constexpr int kSlotWithoutUndockedRect = 5;

enum DockMode : int {
  kDockOnMoveEnd = 0,   // the user released the window after a move
  kDockToggle = 1,      // the Dock/Undock action (title-bar double-click)
};

// Where a window may be put: the visible area of its screen (without the
// desktop's panels) and the smallest frame it can be given.
struct ScreenFit {
  DockRect area;       // empty: no limit
  int minWidth = 0;
  int minHeight = 0;
};

// r kept on the area: a window larger than the area is made smaller, down to
// its minimum, then moved onto it. When it still does not fit, its top-left
// corner, where the title bar is, stays on the area.
DockRect FitOnScreen(const DockRect& r, const ScreenFit& fit);

// The docked position beside m, w's size kept: the two frames touch and their
// tops align. (Frame rectangles here have no invisible border to overlap.)
DockRect DockedRect(const DockRect& w, const DockRect& m);

// Where the main window and w go when w docks beside it, kept on the screen:
// a window too wide for the room right of the main window becomes narrower
// first, down to its minimum; then, when mayMoveMain, the main window moves
// left to make room (not past the screen's left edge); only what still does
// not fit is moved over the main window. Too tall: shorter, then moved up.
struct DockPlacement {
  DockRect main;    // m, or where the main window must move
  DockRect window;  // where w goes
};
DockPlacement PlaceDocked(const DockRect& w, const DockRect& m, const ScreenFit& fit,
                          bool mayMoveMain);

bool IsNearMain(const DockRect& w, const DockRect& m);

// What DockFeatureDialog does to one window.
struct DockOutcome {
  bool docked = false;                  // new docked entry of the slot
  std::optional<DockRect> moveTo;       // move (and show) the window here; none: leave it
  std::optional<DockRect> saveUndocked; // store as the slot's undocked rectangle
};

// w and m: the feature and main window rectangles; docked: where docking
// puts w (PlaceDocked), and where a window counts as docked; undocked: the rectangle saved at the window's last docking, if
// any, kept on the screen.
DockOutcome DecideDock(const DockRect& w, const DockRect& m, const DockRect& docked, int slot,
                       int mode, const std::optional<DockRect>& undocked);

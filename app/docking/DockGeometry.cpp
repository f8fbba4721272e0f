#include "DockGeometry.h"

#include <algorithm>
#include <cstdlib>

namespace {

// A length too large for the room: the room, but not below the minimum and
// never larger than it was.
int Shrunk(int length, int room, int minimum) {
  return length > room ? std::min(length, std::max(minimum, room)) : length;
}

}  // namespace

DockRect FitOnScreen(const DockRect& r, const ScreenFit& fit) {
  const DockRect& a = fit.area;
  if (a.Empty()) return r;
  const int w = Shrunk(r.Width(), a.Width(), fit.minWidth);
  const int h = Shrunk(r.Height(), a.Height(), fit.minHeight);
  // Right and bottom edges first, then the left and top ones win.
  const int left = std::max(a.left, std::min(r.left, a.right - w));
  const int top = std::max(a.top, std::min(r.top, a.bottom - h));
  return DockRect{left, top, left + w, top + h};
}

DockRect DockedRect(const DockRect& w, const DockRect& m) {
  return DockRect{m.right, m.top, m.right + w.Width(), m.top + w.Height()};
}

DockPlacement PlaceDocked(const DockRect& w, const DockRect& m, const ScreenFit& fit,
                          bool mayMoveMain) {
  DockPlacement out{m, DockedRect(w, m)};
  const DockRect& a = fit.area;
  if (a.Empty()) return out;
  const int width = Shrunk(w.Width(), a.right - m.right, fit.minWidth);
  const int height = Shrunk(w.Height(), a.bottom - m.top, fit.minHeight);
  const int missing = m.right + width - a.right;
  if (mayMoveMain && missing > 0) {
    const int shift = std::max(0, std::min(missing, m.left - a.left));
    out.main.left -= shift;
    out.main.right -= shift;
  }
  const DockRect r{out.main.right, out.main.top, out.main.right + width, out.main.top + height};
  out.window = FitOnScreen(r, fit);
  return out;
}

bool IsNearMain(const DockRect& w, const DockRect& m) {
  return std::abs(w.top - m.top) < kDockNearDistance &&
         std::abs(w.left - m.right) < kDockNearDistance;
}

namespace {

DockOutcome Dock(const DockRect& w, const DockRect& docked, int slot) {
  DockOutcome out;
  out.docked = true;
  out.moveTo = docked;
  if (slot != kSlotWithoutUndockedRect) out.saveUndocked = w;
  return out;
}

}  // namespace

DockOutcome DecideDock(const DockRect& w, const DockRect& m, const DockRect& docked, int slot,
                       int mode, const std::optional<DockRect>& undocked) {
  if (mode == kDockToggle) {
    const bool atDockedPosition = w.left == docked.left && w.top == docked.top;
    if (!atDockedPosition) return Dock(w, docked, slot);
    DockOutcome out;  // undock
    // With nothing saved yet (docked first by the main window's move) the
    // window stays where it is rather than jumping to an invented place.
    if (slot != kSlotWithoutUndockedRect && undocked) out.moveTo = *undocked;
    return out;
  }
  if (!IsNearMain(w, m)) return DockOutcome{};
  return Dock(w, docked, slot);
}

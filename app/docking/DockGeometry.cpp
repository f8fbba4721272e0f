#include "DockGeometry.h"

#include <cstdlib>

DockRect DockedRect(const DockRect& w, const DockRect& m) {
  const int left = m.right - kDockOverlap;
  const int top = m.top;
  return DockRect{left, top, left + w.Width(), top + w.Height()};
}

bool IsNearMain(const DockRect& w, const DockRect& m) {
  return std::abs(w.top - m.top) < kDockNearDistance &&
         std::abs(w.left - m.right) < kDockNearDistance;
}

bool IsAtDockedPosition(const DockRect& w, const DockRect& m) {
  return w.left == m.right - kDockOverlap && w.top == m.top;
}

namespace {

DockOutcome Dock(const DockRect& w, const DockRect& m, int slot) {
  DockOutcome out;
  out.docked = true;
  out.moveTo = DockedRect(w, m);
  if (slot != kSlotWithoutUndockedRect) out.saveUndocked = w;
  return out;
}

}  // namespace

DockOutcome DecideDock(const DockRect& w, const DockRect& m, int slot, int mode,
                       const std::optional<DockRect>& undocked) {
  if (mode == kDockToggle) {
    if (!IsAtDockedPosition(w, m)) return Dock(w, m, slot);
    DockOutcome out;  // undock
    // With nothing saved yet (docked first by the main window's move) the
    // window stays where it is rather than jumping to an invented place.
    if (slot != kSlotWithoutUndockedRect && undocked) out.moveTo = *undocked;
    return out;
  }
  if (!IsNearMain(w, m)) return DockOutcome{};
  return Dock(w, m, slot);
}

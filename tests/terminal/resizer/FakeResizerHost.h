#pragma once
// A dialog without a toolkit: controls are rectangles, and every call the resizer makes is
// recorded so that a test can look at what the window would have done.

#include <map>
#include <ostream>
#include <utility>
#include <vector>

#include "WndResizer.h"

struct FakeResizerHost : CWndResizer::IHost {
  using CRect = CWndResizer::CRect;
  using CSize = CWndResizer::CSize;

  CRect client{0, 0, 800, 600};
  std::map<int, CRect> controls;
  std::vector<std::vector<Move>> batches;
  std::vector<std::pair<CRect, bool>> invalidated;
  std::vector<bool> invalidatedAll;  // erase flag of each whole-window invalidation
  bool captured = false;
  int cursorOrientation = 0;  // 0: normal cursor shown
  std::vector<CursorToken> restored;
  CSize gripCell{17, 17};
  CSize minLimit{}, maxLimit{};
  int detached = 0;

  CRect GetTrueClientRect() override { return client; }
  bool GetControlRect(int id, CRect& rc) override {
    auto it = controls.find(id);
    if (it == controls.end()) return false;
    rc = it->second;
    return true;
  }
  void MoveControls(const std::vector<Move>& moves) override {
    batches.push_back(moves);
    for (const Move& m : moves)
      if (controls.count(m.id)) controls[m.id] = m.rc;
  }
  void Invalidate(const CRect& rc, bool erase) override { invalidated.emplace_back(rc, erase); }
  void InvalidateAll(bool erase) override { invalidatedAll.push_back(erase); }
  bool IsDialogAt(int x, int y) override {
    if (!client.PtInRect(x, y)) return false;
    for (const auto& [id, rc] : controls)
      if (rc.PtInRect(x, y)) return false;
    return true;
  }
  void CaptureMouse() override { captured = true; }
  void ReleaseMouse() override { captured = false; }
  CursorToken ShowSizingCursor(int orientation) override {
    cursorOrientation = orientation;
    return 42;
  }
  void RestoreCursor(CursorToken previous) override {
    restored.push_back(previous);
    cursorOrientation = 0;
  }
  CSize SizeGripCell() override { return gripCell; }
  void ApplyWindowLimits(CSize mn, CSize mx) override {
    minLimit = mn;
    maxLimit = mx;
  }
  void OnDetached() override { ++detached; }

  void Resize(int w, int h, CWndResizer& r) {
    client = CRect(0, 0, w, h);
    r.OnSize();
  }
};

struct RecordingCanvas : CWndResizer::ICanvas {
  std::vector<CWndResizer::CRect> grips;
  std::vector<std::pair<CWndResizer::CRect, CWndResizer::DotColour>> dots;
  void DrawSizeGrip(const CWndResizer::CRect& rc) override { grips.push_back(rc); }
  void DrawDot(const CWndResizer::CRect& rc, CWndResizer::DotColour c) override {
    dots.emplace_back(rc, c);
  }
};

// gtest printing of rectangles
inline void PrintTo(const CWndResizer::CRect& r, std::ostream* os) {
  *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

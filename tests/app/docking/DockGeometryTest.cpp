#include <gtest/gtest.h>

#include "DockGeometry.h"

namespace {

// Main window at (100, 200), 400 x 300: right edge 500, top 200.
const DockRect kMain{100, 200, 500, 500};

DockRect At(int left, int top, int w = 200, int h = 150) {
  return DockRect{left, top, left + w, top + h};
}

// The frames touch and the tops align.
const DockRect kDocked = At(500, 200);

DockOutcome Decide(const DockRect& w, int slot, int mode, const std::optional<DockRect>& undocked) {
  return DecideDock(w, kMain, DockedRect(w, kMain), slot, mode, undocked);
}

struct NearCase {
  const char* name;
  int dx;  // window left minus main right
  int dy;  // window top minus main top
  bool docks;
};
void PrintTo(const NearCase& c, std::ostream* os) { *os << c.name; }

class DockOnMoveEnd : public ::testing::TestWithParam<NearCase> {};

TEST_P(DockOnMoveEnd, DocksOnlyWithin50PixelsInBothAxes) {
  const NearCase c = GetParam();
  const DockRect w = At(kMain.right + c.dx, kMain.top + c.dy);
  const DockOutcome out = Decide(w, 0, kDockOnMoveEnd, std::nullopt);
  EXPECT_EQ(out.docked, c.docks);
  if (c.docks) {
    ASSERT_TRUE(out.moveTo);
    EXPECT_EQ(*out.moveTo, kDocked) << "size kept, left = M.right, top = M.top";
    EXPECT_EQ(out.saveUndocked, w);
  } else {
    EXPECT_FALSE(out.moveTo);
    EXPECT_FALSE(out.saveUndocked);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, DockOnMoveEnd,
    ::testing::Values(NearCase{"right49", 49, 0, true}, NearCase{"left49", -49, 0, true},
                      NearCase{"below49", 0, 49, true}, NearCase{"above49", 0, -49, true},
                      NearCase{"corner49", 49, -49, true}, NearCase{"right50", 50, 0, false},
                      NearCase{"left50", -50, 0, false}, NearCase{"below50", 0, 50, false},
                      NearCase{"above50", 0, -50, false}, NearCase{"xOkYOut", 10, 50, false},
                      NearCase{"yOkXOut", -50, 10, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DockGeometry, MoveEndFarAwayUndocksWithoutMoving) {
  const DockOutcome out = Decide(At(900, 900), 2, kDockOnMoveEnd, At(10, 10));
  EXPECT_FALSE(out.docked);
  EXPECT_FALSE(out.moveTo);
  EXPECT_FALSE(out.saveUndocked);
}

TEST(DockGeometry, ToggleDocksFromAnywhereThenRestoresSavedRect) {
  const DockRect away = At(1200, 40, 320, 240);
  const DockOutcome dock = Decide(away, 3, kDockToggle, std::nullopt);
  EXPECT_TRUE(dock.docked);
  ASSERT_TRUE(dock.moveTo);
  EXPECT_EQ(*dock.moveTo, At(500, 200, 320, 240));
  EXPECT_EQ(dock.saveUndocked, away);

  const DockOutcome undock = Decide(*dock.moveTo, 3, kDockToggle, dock.saveUndocked);
  EXPECT_FALSE(undock.docked);
  EXPECT_EQ(undock.moveTo, away);
  EXPECT_FALSE(undock.saveUndocked);
}

TEST(DockGeometry, ToggleOffTheDockedPositionByOnePixelDocks) {
  const DockOutcome out = Decide(At(501, 200), 0, kDockToggle, At(0, 0));
  EXPECT_TRUE(out.docked);
  EXPECT_EQ(out.moveTo, kDocked);
}

TEST(DockGeometry, ConsumptionSlotKeepsNoRectAndUndocksInPlace) {
  const DockOutcome dock = Decide(At(1000, 0), 5, kDockToggle, std::nullopt);
  EXPECT_TRUE(dock.docked);
  EXPECT_EQ(dock.moveTo, kDocked);
  EXPECT_FALSE(dock.saveUndocked);

  const DockOutcome undock = Decide(kDocked, 5, kDockToggle, At(1000, 0));
  EXPECT_FALSE(undock.docked);
  EXPECT_FALSE(undock.moveTo);
}

TEST(DockGeometry, UndockWithNothingSavedLeavesWindowWhereItIs) {
  const DockOutcome out = Decide(kDocked, 1, kDockToggle, std::nullopt);
  EXPECT_FALSE(out.docked);
  EXPECT_FALSE(out.moveTo);
}

TEST(DockGeometry, AWindowKeptOnTheScreenCountsAsDockedWhereItWasPut) {
  // Docking put it further left than beside the main window (no room).
  const DockRect docked = At(420, 200);
  const DockOutcome undock = DecideDock(docked, kMain, docked, 2, kDockToggle, At(30, 40));
  EXPECT_FALSE(undock.docked);
  EXPECT_EQ(undock.moveTo, At(30, 40));
}

// A 1280 x 800 screen with a 24-pixel panel at its top.
const DockRect kScreen{0, 24, 1280, 800};

struct FitCase {
  const char* name;
  DockRect window;
  int minWidth, minHeight;
  DockRect main;
  bool mayMoveMain;
  DockRect expectedMain;
  DockRect expected;  // the docked window
};
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class DockedOnScreen : public ::testing::TestWithParam<FitCase> {};

TEST_P(DockedOnScreen, StaysBesideTheMainWindowAndOnTheScreen) {
  const FitCase& c = GetParam();
  const DockPlacement p =
      PlaceDocked(c.window, c.main, ScreenFit{kScreen, c.minWidth, c.minHeight}, c.mayMoveMain);
  EXPECT_EQ(p.main, c.expectedMain);
  EXPECT_EQ(p.window, c.expected);
  EXPECT_GE(p.window.left, kScreen.left);
  EXPECT_GE(p.window.top, kScreen.top);
  EXPECT_LE(p.window.right, kScreen.right);
}

// The terminal: 767 x 630, at least 652 x 472.
const DockRect kTerm = At(0, 0, 767, 630);
// The main window where the window manager first puts it, and further right.
const DockRect kMid{429, 140, 831, 561};
const DockRect kRight{800, 140, 1202, 561};

INSTANTIATE_TEST_SUITE_P(
    Table, DockedOnScreen,
    ::testing::Values(
        // Room enough: beside the main window, size kept.
        FitCase{"fits", At(0, 0, 480, 420), 480, 420, {100, 100, 502, 521}, true,
                {100, 100, 502, 521}, At(502, 100, 480, 420)},
        // Narrower where it can be, still beside the main window.
        FitCase{"narrower", kTerm, 400, 472, kMid, true, kMid, At(831, 140, 449, 630)},
        // At its minimum it still needs 203 px more: the main window makes room...
        FitCase{"mainMakesRoom", kTerm, 652, 472, kMid, true, {226, 140, 628, 561},
                At(628, 140, 652, 630)},
        // ...unless it may not move (the user is moving it): then over it.
        FitCase{"overMain", kTerm, 652, 472, kRight, false, kRight, At(628, 140, 652, 630)},
        // The main window goes no further than the screen's left edge.
        FitCase{"pairTooWide", At(0, 0, 1000, 420), 1000, 420, {100, 100, 502, 521}, true,
                {0, 100, 402, 521}, At(280, 100, 1000, 420)},
        // Too tall below the main window's top: shorter, down to its minimum...
        FitCase{"shorter", At(0, 0, 480, 700), 480, 400, {100, 300, 502, 721}, true,
                {100, 300, 502, 721}, At(502, 300, 480, 500)},
        // ...then moved up, never above the screen's top.
        FitCase{"up", At(0, 0, 480, 700), 480, 700, {100, 300, 502, 721}, true,
                {100, 300, 502, 721}, At(502, 100, 480, 700)},
        FitCase{"mainAboveTheScreen", At(0, 0, 480, 420), 480, 420, {100, -30, 502, 391}, true,
                {100, -30, 502, 391}, At(502, 24, 480, 420)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DockGeometry, RestoredRectangleComesBackWithItsTitleBarOnTheScreen) {
  const ScreenFit fixed{kScreen, 480, 420};
  // Title bar above the screen and the window hanging off its right edge.
  EXPECT_EQ(FitOnScreen(At(1100, -60, 480, 420), fixed), At(800, 24, 480, 420));
  // Off the left edge and below the bottom.
  EXPECT_EQ(FitOnScreen(At(-300, 700, 480, 420), fixed), At(0, 380, 480, 420));
  // Already on the screen: unchanged.
  EXPECT_EQ(FitOnScreen(At(10, 30, 480, 420), fixed), At(10, 30, 480, 420));
  // Larger than the screen and unable to shrink: its top-left corner stays on it.
  EXPECT_EQ(FitOnScreen(At(200, 200, 1400, 900), ScreenFit{kScreen, 1400, 900}),
            At(0, 24, 1400, 900));
  // Able to shrink: the screen's size.
  EXPECT_EQ(FitOnScreen(At(200, 200, 1400, 900), ScreenFit{kScreen, 600, 400}),
            At(0, 24, 1280, 776));
  // No screen known: left alone.
  EXPECT_EQ(FitOnScreen(At(-500, -500), ScreenFit{}), At(-500, -500));
}

}  // namespace

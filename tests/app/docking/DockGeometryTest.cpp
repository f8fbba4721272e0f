#include <gtest/gtest.h>

#include "DockGeometry.h"

namespace {

// Main window at (100, 200), 400 x 300: right edge 500, top 200.
const DockRect kMain{100, 200, 500, 500};

DockRect At(int left, int top, int w = 200, int h = 150) {
  return DockRect{left, top, left + w, top + h};
}

const DockRect kDocked = At(486, 200);

struct NearCase {
  const char* name;
  int dx;  // window left minus main right
  int dy;  // window top minus main top
  bool docks;
};

class DockOnMoveEnd : public ::testing::TestWithParam<NearCase> {};

TEST_P(DockOnMoveEnd, DocksOnlyWithin50PixelsInBothAxes) {
  const NearCase c = GetParam();
  const DockRect w = At(kMain.right + c.dx, kMain.top + c.dy);
  const DockOutcome out = DecideDock(w, kMain, 0, kDockOnMoveEnd, std::nullopt);
  EXPECT_EQ(out.docked, c.docks);
  if (c.docks) {
    ASSERT_TRUE(out.moveTo);
    EXPECT_EQ(*out.moveTo, kDocked) << "size kept, left = M.right - 14, top = M.top";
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
  const DockOutcome out = DecideDock(At(900, 900), kMain, 2, kDockOnMoveEnd, At(10, 10));
  EXPECT_FALSE(out.docked);
  EXPECT_FALSE(out.moveTo);
  EXPECT_FALSE(out.saveUndocked);
}

TEST(DockGeometry, ToggleDocksFromAnywhereThenRestoresSavedRect) {
  const DockRect away = At(1200, 40, 320, 240);
  const DockOutcome dock = DecideDock(away, kMain, 3, kDockToggle, std::nullopt);
  EXPECT_TRUE(dock.docked);
  ASSERT_TRUE(dock.moveTo);
  EXPECT_EQ(*dock.moveTo, At(486, 200, 320, 240));
  EXPECT_EQ(dock.saveUndocked, away);

  const DockOutcome undock = DecideDock(*dock.moveTo, kMain, 3, kDockToggle, dock.saveUndocked);
  EXPECT_FALSE(undock.docked);
  EXPECT_EQ(undock.moveTo, away);
  EXPECT_FALSE(undock.saveUndocked);
}

TEST(DockGeometry, ToggleOffTheDockedPositionByOnePixelDocks) {
  const DockOutcome out = DecideDock(At(487, 200), kMain, 0, kDockToggle, At(0, 0));
  EXPECT_TRUE(out.docked);
  EXPECT_EQ(out.moveTo, kDocked);
}

TEST(DockGeometry, ConsumptionSlotKeepsNoRectAndUndocksInPlace) {
  const DockOutcome dock = DecideDock(At(1000, 0), kMain, 5, kDockToggle, std::nullopt);
  EXPECT_TRUE(dock.docked);
  EXPECT_EQ(dock.moveTo, kDocked);
  EXPECT_FALSE(dock.saveUndocked);

  const DockOutcome undock = DecideDock(kDocked, kMain, 5, kDockToggle, At(1000, 0));
  EXPECT_FALSE(undock.docked);
  EXPECT_FALSE(undock.moveTo);
}

TEST(DockGeometry, UndockWithNothingSavedLeavesWindowWhereItIs) {
  const DockOutcome out = DecideDock(kDocked, kMain, 1, kDockToggle, std::nullopt);
  EXPECT_FALSE(out.docked);
  EXPECT_FALSE(out.moveTo);
}

}  // namespace

// Panel tree, anchors and limits, without any widget.

#include <gtest/gtest.h>

#include "FakeResizerHost.h"
#include "TerminalLayout.h"

namespace {

using CRect = CWndResizer::CRect;
using CSize = CWndResizer::CSize;

class TerminalLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host.controls = TerminalControlsAt800x600();
    ASSERT_TRUE(resizer.AttachToDialog(&host));
  }
  FakeResizerHost host;
  CWndResizer resizer;
};

TEST_F(TerminalLayoutTest, SetupRegistersEveryControlAndAppliesTheLimits) {
  ASSERT_TRUE(SetupTerminalResizer(resizer));
  ASSERT_EQ(host.batches.size(), 1u);  // one batch for the whole pass
  EXPECT_EQ(host.batches[0].size(), 16u);
  EXPECT_EQ(host.minLimit, (CSize{650, 450}));
  EXPECT_EQ(host.maxLimit, (CSize{3840, 2048}));
  EXPECT_FALSE(resizer.SetMaxSizeByName("_root", CSize{400, 400}));
  // The split container's first pass truncates 780 * (200 / 780) = 199.99... to 199.
  EXPECT_EQ(host.controls[TerminalCtrl::CommandTree], CRect(10, 60, 209, 480));
  EXPECT_EQ(host.controls[TerminalCtrl::LogTabs], CRect(215, 60, 790, 480));
  EXPECT_EQ(host.controls[TerminalCtrl::Execute], CRect(710, 488, 790, 514));
}

TEST_F(TerminalLayoutTest, ControlsFollowTheirAnchorsWhenTheClientGrows) {
  ASSERT_TRUE(SetupTerminalResizer(resizer));
  host.Resize(1000, 700, resizer);

  using namespace TerminalCtrl;
  const std::map<int, CRect> expected = {
      {CommandEdit, CRect(10, 590, 900, 612)},  // 13: widens, follows the bottom
      {Execute, CRect(910, 588, 990, 614)},     // 12: follows the bottom-right corner
      {HexView, CRect(650, 35, 730, 55)},       // 6: follows the right edge
      {TimeStamp, CRect(740, 35, 820, 55)},
      {LocEchoTs, CRect(830, 35, 910, 55)},
      {LocalEcho, CRect(920, 35, 990, 55)},
      {InsCtrlZ, CRect(10, 620, 100, 644)},  // 9: follows the bottom
      {InsEsc, CRect(110, 620, 200, 644)},
      {InsCrLf, CRect(210, 620, 300, 644)},
      {InsCtrlC, CRect(310, 620, 400, 644)},
      {CustomOnly, CRect(420, 620, 510, 644)},
      {AddNew, CRect(520, 620, 600, 644)},
      {Delete, CRect(610, 620, 690, 644)},
      {StatusBar, CRect(0, 678, 800, 700)},  // 8 -> 9: keeps its width
      // container 980 wide, tree share 200 / 780: 251 pixels
      {CommandTree, CRect(10, 60, 261, 580)},
      {LogTabs, CRect(267, 60, 990, 580)},
  };
  for (const auto& [id, rc] : expected) EXPECT_EQ(host.controls[id], rc) << "control " << id;
}

TEST_F(TerminalLayoutTest, ClientBelowTheRootMinimumIsLaidOutAtTheMinimum) {
  ASSERT_TRUE(SetupTerminalResizer(resizer));
  host.Resize(500, 400, resizer);
  EXPECT_EQ(static_cast<const CRect&>(resizer.Root()), CRect(0, 0, 650, 450));
  EXPECT_EQ(host.controls[TerminalCtrl::Execute], CRect(560, 338, 640, 364));
  EXPECT_EQ(host.controls[TerminalCtrl::CommandTree], CRect(10, 60, 171, 330));

  host.Resize(5000, 3000, resizer);
  EXPECT_EQ(static_cast<const CRect&>(resizer.Root()), CRect(0, 0, 3840, 2048));
}

TEST_F(TerminalLayoutTest, SplitSideRefusesItsOwnAnchor) {
  ASSERT_TRUE(SetupTerminalResizer(resizer));
  EXPECT_FALSE(resizer.SetAnchorById(TerminalCtrl::CommandTree, 15));
  EXPECT_TRUE(resizer.SetAnchorById(TerminalCtrl::CommandEdit, 15));
}

TEST(ResizerAnchors, NormalisationGivesEveryPanelBothDirections) {
  struct Row { int bits, stored; };
  const Row rows[] = {{0, 3},   {8, 9},   {4, 6},   {1, 3},    {2, 3},  {12, 12}, {15, 15},
                      {16, 18}, {32, 33}, {48, 48}, {64, 67},  {13, 13}, {6, 6}};
  for (const Row& row : rows) {
    FakeResizerHost host;
    host.controls[5] = CRect(10, 10, 50, 30);
    CWndResizer r;
    ASSERT_TRUE(r.AttachToDialog(&host));
    ASSERT_TRUE(r.SetAnchorById(5, row.bits));
    EXPECT_EQ(CWndResizer::FindPanel(&r.Root(), "5")->Anchor, row.stored) << "bits " << row.bits;
  }
}

TEST(ResizerLimits, MinimumAndMaximumRefuseEachOther) {
  FakeResizerHost host;
  CWndResizer r;
  ASSERT_TRUE(r.AttachToDialog(&host));
  EXPECT_TRUE(r.SetMinSizeByName("_root", CSize{650, 450}));
  EXPECT_TRUE(r.SetMaxSizeByName("_root", CSize{3840, 2048}));
  EXPECT_FALSE(r.SetMaxSizeByName("_root", CSize{400, 400}));
  EXPECT_FALSE(r.SetMaxSizeByName("_root", CSize{4000, 400}));  // lower than the minimum only
  EXPECT_FALSE(r.SetMinSizeByName("_root", CSize{100, 3000}));  // taller than the maximum only
  EXPECT_EQ(r.Root().MinSize, (CSize{650, 450}));
  EXPECT_EQ(r.Root().MaxSize, (CSize{3840, 2048}));
  EXPECT_FALSE(r.SetMinSizeByName("nothing", CSize{1, 1}));
  EXPECT_FALSE(r.SetMinSizeById(77, CSize{1, 1}));  // no such control
}

// One control in the root; the client is resized and the control's new rectangle checked.
struct AxisCase {
  const char* what;
  CRect control;
  int anchor;
  CSize min, max;
  CRect clientAfter;
  CRect expected;
};
void PrintTo(const AxisCase& c, std::ostream* os) { *os << c.what; }

class ResizerAxis : public ::testing::TestWithParam<AxisCase> {};

TEST_P(ResizerAxis, PlacesTheControl) {
  const AxisCase& c = GetParam();
  FakeResizerHost host;
  host.client = CRect(0, 0, 100, 100);
  host.controls[7] = c.control;
  CWndResizer r;
  ASSERT_TRUE(r.AttachToDialog(&host));
  ASSERT_TRUE(r.SetAnchorById(7, c.anchor));
  auto* panel = CWndResizer::FindPanel(&r.Root(), "7");
  ASSERT_TRUE(panel->SetMaxSize(c.max));
  ASSERT_TRUE(panel->SetMinSize(c.min));
  host.client = c.clientAfter;
  r.OnSize();
  EXPECT_EQ(host.controls[7], c.expected) << c.what;
}

constexpr CSize kNoMax{100000, 100000};

INSTANTIATE_TEST_SUITE_P(
    Cases, ResizerAxis,
    ::testing::Values(
        // (11 - 20) / 2 truncates to -4; a floor would give -5
        AxisCase{"centre in an odd narrower width", CRect(40, 0, 60, 10), 16 | 2, {10, 10}, kNoMax,
                 CRect(0, 0, 11, 100), CRect(-4, 0, 16, 10)},
        AxisCase{"centre in an odd wider width", CRect(40, 0, 60, 10), 16 | 2, {10, 10}, kNoMax,
                 CRect(0, 0, 151, 100), CRect(65, 0, 85, 10)},
        AxisCase{"centre widened to the minimum and centred again", CRect(35, 0, 65, 10), 16 | 2,
                 {40, 10}, kNoMax, CRect(0, 0, 101, 100), CRect(30, 0, 70, 10)},
        AxisCase{"centre narrowed to the maximum", CRect(10, 0, 90, 10), 16 | 2, {10, 10},
                 {50, 100}, CRect(0, 0, 100, 100), CRect(25, 0, 75, 10)},
        AxisCase{"left and right under the minimum move the right edge", CRect(10, 0, 90, 10),
                 1 | 4 | 2, {50, 10}, kNoMax, CRect(0, 0, 60, 100), CRect(10, 0, 60, 10)},
        AxisCase{"left and right under the minimum with 64 move the left edge",
                 CRect(10, 0, 90, 10), 1 | 4 | 64 | 2, {50, 10}, kNoMax, CRect(0, 0, 60, 100),
                 CRect(0, 0, 50, 10)},
        AxisCase{"left and right over the maximum", CRect(10, 0, 90, 10), 1 | 4 | 2, {10, 10},
                 {100, 100}, CRect(0, 0, 300, 100), CRect(10, 0, 110, 10)},
        AxisCase{"left and right over the maximum with 64", CRect(10, 0, 90, 10), 1 | 4 | 64 | 2,
                 {10, 10}, {100, 100}, CRect(0, 0, 300, 100), CRect(190, 0, 290, 10)},
        AxisCase{"right-anchored over its maximum keeps the right edge", CRect(0, 0, 90, 10),
                 4 | 2, {10, 10}, {60, 100}, CRect(0, 0, 200, 100), CRect(130, 0, 190, 10)},
        AxisCase{"left-anchored over its maximum keeps the left edge", CRect(5, 0, 95, 10), 1 | 2,
                 {10, 10}, {60, 100}, CRect(0, 0, 100, 100), CRect(5, 0, 65, 10)},
        AxisCase{"top and bottom under the minimum with 128 move the top edge",
                 CRect(0, 10, 10, 90), 1 | 2 | 8 | 128, {10, 50}, kNoMax, CRect(0, 0, 100, 60),
                 CRect(0, 0, 10, 50)},
        AxisCase{"top and bottom under the minimum move the bottom edge", CRect(0, 10, 10, 90),
                 1 | 2 | 8, {10, 50}, kNoMax, CRect(0, 0, 100, 60), CRect(0, 10, 10, 60)},
        AxisCase{"bottom only follows the bottom", CRect(0, 70, 10, 90), 1 | 8, {10, 10}, kNoMax,
                 CRect(0, 0, 100, 150), CRect(0, 120, 10, 140)},
        // (31 - 10) / 2 = 10
        AxisCase{"vertical centre", CRect(0, 0, 10, 10), 1 | 32, {10, 10}, kNoMax,
                 CRect(0, 0, 100, 31), CRect(0, 10, 10, 20)}));

TEST(ResizerPanels, FindPanelNeedsANameAndUnknownTargetsChangeNothing) {
  FakeResizerHost host;
  host.controls[9] = CRect(1, 1, 20, 20);
  CWndResizer r;
  ASSERT_TRUE(r.AttachToDialog(&host));
  r.Root().AddChild(new CWndResizer::CPanel(CRect(0, 0, 5, 5)));  // an unnamed panel
  EXPECT_EQ(CWndResizer::FindPanel(&r.Root(), ""), nullptr);
  EXPECT_EQ(CWndResizer::FindPanel(&r.Root(), "_root"), &r.Root());
  ASSERT_NE(CWndResizer::FindPanel(&r.Root(), "_resizeGrip"), nullptr);
  EXPECT_FALSE(r.SetAnchorByName("nothing", 15));
  EXPECT_FALSE(r.SetAnchorById(10, 15));  // no such control: nothing registered
  EXPECT_EQ(r.Root().Children.size(), 2u);
  EXPECT_TRUE(r.SetAnchorById(9, 15));
  EXPECT_EQ(r.Root().Children.size(), 3u);
  // registering again finds the same panel
  EXPECT_TRUE(r.SetAnchorById(9, 12));
  EXPECT_EQ(r.Root().Children.size(), 3u);
}

TEST(ResizerPanels, SizeGripIsDrawnOnlyWhenShownAndFollowsTheCorner) {
  FakeResizerHost host;
  CWndResizer r;
  ASSERT_TRUE(r.AttachToDialog(&host));
  r.ShowSizeGrip(false);  // already hidden: no repaint
  EXPECT_TRUE(host.invalidatedAll.empty());
  RecordingCanvas hidden;
  r.OnPaint(hidden);
  EXPECT_TRUE(hidden.grips.empty());

  r.ShowSizeGrip(true);
  ASSERT_EQ(host.invalidatedAll.size(), 1u);
  EXPECT_TRUE(host.invalidatedAll[0]);  // with erasing
  host.Resize(1000, 700, r);
  RecordingCanvas shown;
  r.OnPaint(shown);
  ASSERT_EQ(shown.grips.size(), 1u);
  EXPECT_EQ(shown.grips[0], CRect(983, 683, 1000, 700));
  // the grip's old and new places are repainted without erasing
  bool sawOld = false, sawNew = false;
  for (const auto& [rc, erase] : host.invalidated) {
    EXPECT_FALSE(erase);
    sawOld |= rc == CRect(783, 583, 800, 600);
    sawNew |= rc == CRect(983, 683, 1000, 700);
  }
  EXPECT_TRUE(sawOld && sawNew);
}

TEST(ResizerPanels, DetachLetsGoOfTheDialog) {
  FakeResizerHost host;
  host.controls[3] = CRect(10, 10, 30, 30);
  CWndResizer r;
  ASSERT_TRUE(r.AttachToDialog(&host));
  ASSERT_TRUE(r.SetAnchorById(3, 12));
  ASSERT_TRUE(r.Detach());
  EXPECT_EQ(host.detached, 1);
  EXPECT_TRUE(r.Root().Children.empty());
  EXPECT_FALSE(r.Detach());
  host.Resize(300, 300, r);
  EXPECT_TRUE(host.batches.empty());
  EXPECT_FALSE(r.SetAnchorById(3, 12));
}

TEST(ResizerPanels, ToStringDescribesThePanel) {
  FakeResizerHost host;
  CWndResizer r;
  ASSERT_TRUE(r.AttachToDialog(&host));
  EXPECT_EQ(CWndResizer::FindPanel(&r.Root(), "_resizeGrip")->ToString(),
            "Name(_resizeGrip), Type(CGripperPanel), Anchor(12), Size(w:17, h:17), "
            "Area(l:783, t:583, r:800, b:600), MinSize(w:10, h:10), "
            "MaxSize(w:100000, h:100000), Parent(_root), ChildrenCount(0)");
}

}  // namespace

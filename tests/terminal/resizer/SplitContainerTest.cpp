// Split containers: creation, layout by ratio, side minimums and the splitter drag.

#include <gtest/gtest.h>

#include "FakeResizerHost.h"

namespace {

using CRect = CWndResizer::CRect;
using CSize = CWndResizer::CSize;
using Dot = CWndResizer::DotColour;

struct OrientationCase {
  const char* what;
  CRect r1, r2;
  int orientation;  // 0: refused
};
void PrintTo(const OrientationCase& c, std::ostream* os) { *os << c.what; }

class SplitOrientation : public ::testing::TestWithParam<OrientationCase> {};

TEST_P(SplitOrientation, DetectsOrRefuses) {
  const OrientationCase& c = GetParam();
  FakeResizerHost host;
  host.controls = {{1, c.r1}, {2, c.r2}};
  CWndResizer r;
  ASSERT_TRUE(r.AttachToDialog(&host));
  const bool ok = r.AddSplitContainer("S", 1, 2);
  ASSERT_EQ(ok, c.orientation != 0) << c.what;
  auto* container = dynamic_cast<CWndResizer::CSplitContainer*>(CWndResizer::FindPanel(&r.Root(), "S"));
  if (!ok) {
    EXPECT_EQ(container, nullptr);
    // the controls stay plain panels of the root, where they were
    for (const char* name : {"1", "2"}) {
      auto* p = CWndResizer::FindPanel(&r.Root(), name);
      ASSERT_NE(dynamic_cast<CWndResizer::CUIPanel*>(p), nullptr) << c.what;
      EXPECT_EQ(p->Parent, &r.Root());
    }
    return;
  }
  ASSERT_NE(container, nullptr);
  EXPECT_EQ(container->m_nOrientation, c.orientation) << c.what;
  EXPECT_EQ(container->m_nSplitterSize, 10);
  ASSERT_EQ(container->Children.size(), 3u);
  EXPECT_EQ(container->Children[0], container->m_pPanel1);
  EXPECT_EQ(container->Children[1], container->m_pSplitter);
  EXPECT_EQ(container->Children[2], container->m_pPanel2);
  // the split side takes over the control's name; the wrapped panel fills it
  EXPECT_EQ(CWndResizer::FindPanel(&r.Root(), "1"), container->m_pPanel1);
  EXPECT_TRUE(container->m_pPanel1->m_pOriginalPanel->Name.empty());
  EXPECT_EQ(container->m_pPanel1->m_pOriginalPanel->Anchor, 15);
  EXPECT_EQ(container->m_pPanel1->Anchor, c.orientation == 1 ? 11 : 7);
  EXPECT_EQ(container->m_pPanel2->Anchor, c.orientation == 1 ? 14 : 13);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitOrientation,
    ::testing::Values(
        OrientationCase{"side by side", CRect(10, 10, 100, 100), CRect(110, 10, 200, 100), 1},
        OrientationCase{"one above the other", CRect(10, 10, 100, 100), CRect(10, 110, 100, 200), 2},
        OrientationCase{"diagonal takes the vertical bar", CRect(10, 10, 100, 100),
                        CRect(110, 110, 200, 200), 1},
        OrientationCase{"touching left and right", CRect(10, 10, 100, 100), CRect(100, 10, 200, 100), 0},
        OrientationCase{"touching above and below", CRect(10, 10, 100, 100), CRect(10, 100, 100, 200), 0},
        OrientationCase{"overlapping", CRect(10, 10, 100, 100), CRect(50, 50, 150, 150), 0},
        OrientationCase{"second left of the first", CRect(110, 10, 200, 100), CRect(10, 10, 100, 100), 0}));

// A tree and a tab control as in the terminal, in a client where the tree's share is exact.
class SplitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host.client = CRect(0, 0, 820, 600);
    host.controls = {{1, CRect(10, 60, 210, 480)}, {2, CRect(216, 60, 810, 480)}};
    ASSERT_TRUE(r.AttachToDialog(&host));
    ASSERT_TRUE(r.AddSplitContainer("S", 1, 2));
    ASSERT_TRUE(r.SetAnchorByName("S", 15));
    ASSERT_TRUE(r.Relayout());
    c = dynamic_cast<CWndResizer::CSplitContainer*>(CWndResizer::FindPanel(&r.Root(), "S"));
    ASSERT_NE(c, nullptr);
  }
  CRect Bar() const { return *c->m_pSplitter; }
  CRect Grip() const { return *c->m_pSplitter->m_pGrip; }

  FakeResizerHost host;
  CWndResizer r;
  CWndResizer::CSplitContainer* c = nullptr;
};

TEST_F(SplitTest, RefusesTakenNamesMissingOrRepeatedControlsAndSplitSides) {
  host.controls[3] = CRect(10, 500, 100, 520);
  host.controls[4] = CRect(200, 500, 300, 520);
  const size_t children = r.Root().Children.size();
  EXPECT_FALSE(r.AddSplitContainer("S", 3, 4));   // name taken
  EXPECT_FALSE(r.AddSplitContainer("T", 3, 3));   // the same control twice
  EXPECT_FALSE(r.AddSplitContainer("T", 3, 99));  // no such control
  EXPECT_FALSE(r.AddSplitContainer("T", 1, 3));   // 1 is already split
  EXPECT_EQ(CWndResizer::FindPanel(&r.Root(), "T"), nullptr);
  EXPECT_EQ(CWndResizer::FindPanel(&r.Root(), "1"), c->m_pPanel1);
  EXPECT_EQ(c->Parent, &r.Root());
  // refusals register at most the two new controls, nothing else
  EXPECT_LE(r.Root().Children.size(), children + 2);
  CWndResizer::CPanel extra(CRect(0, 0, 1, 1));
  EXPECT_FALSE(c->AddChild(&extra));
  EXPECT_FALSE(c->RemoveChild(c->m_pPanel1));
  EXPECT_EQ(c->Children.size(), 3u);
}

TEST_F(SplitTest, BarFillsTheGapAndTheGripIsCentredOnIt) {
  EXPECT_EQ(Bar(), CRect(210, 60, 216, 480));
  EXPECT_EQ(Grip(), CRect(211, 264, 214, 276));  // 3 x 12 centred in 6 x 420
  EXPECT_DOUBLE_EQ(c->m_dRatio, 0.25);
}

TEST_F(SplitTest, HorizontalBarOfAVerticalSplit) {
  FakeResizerHost h;
  h.controls = {{1, CRect(10, 10, 400, 110)}, {2, CRect(10, 116, 400, 410)}};
  CWndResizer v;
  ASSERT_TRUE(v.AttachToDialog(&h));
  ASSERT_TRUE(v.AddSplitContainer("V", 1, 2));
  ASSERT_TRUE(v.Relayout());
  auto* vc = dynamic_cast<CWndResizer::CSplitContainer*>(CWndResizer::FindPanel(&v.Root(), "V"));
  EXPECT_EQ(static_cast<CRect>(*vc->m_pSplitter), CRect(10, 110, 400, 116));
  EXPECT_EQ(static_cast<CRect>(*vc->m_pSplitter->m_pGrip), CRect(199, 111, 211, 114));

  v.OnMouseMove(0, 100, 113);
  EXPECT_TRUE(h.captured);
  EXPECT_EQ(h.cursorOrientation, 2);
  v.OnLButtonDown(CWndResizer::MK_LBUTTON, 100, 113);
  EXPECT_EQ(v.SplitterOffset(), 3);
  v.OnMouseMove(CWndResizer::MK_LBUTTON, 100, 213);
  EXPECT_EQ(h.controls[1], CRect(10, 10, 400, 210));
  EXPECT_EQ(h.controls[2], CRect(10, 216, 400, 410));
}

TEST_F(SplitTest, GrowingKeepsTheFirstSideShare) {
  host.Resize(1020, 700, r);
  EXPECT_EQ(host.controls[1], CRect(10, 60, 260, 580));
  EXPECT_EQ(host.controls[2], CRect(266, 60, 1010, 580));
  EXPECT_EQ(Bar(), CRect(260, 60, 266, 580));
}

TEST_F(SplitTest, ResizeAfterADragKeepsTheDraggedShare) {
  r.OnMouseMove(0, 212, 100);
  r.OnLButtonDown(CWndResizer::MK_LBUTTON, 212, 100);
  r.OnMouseMove(CWndResizer::MK_LBUTTON, 412, 100);
  r.OnLButtonUp(0, 412, 100);
  EXPECT_EQ(c->GetSplitterPosition(), 410);
  EXPECT_DOUBLE_EQ(c->m_dRatio, 0.5);
  host.Resize(1020, 700, r);
  EXPECT_EQ(host.controls[1], CRect(10, 60, 510, 580));
  EXPECT_EQ(host.controls[2], CRect(516, 60, 1010, 580));
}

TEST_F(SplitTest, SideMinimumsStopTheBarAndTheSecondWins) {
  ASSERT_TRUE(r.SetMinSizeById(1, CSize{100, 100}));
  ASSERT_TRUE(r.SetMinSizeById(2, CSize{100, 100}));
  c->SetSplitterPosition(20);
  EXPECT_EQ(c->GetSplitterPosition(), 110);  // tree 100 wide
  c->SetSplitterPosition(790);
  EXPECT_EQ(c->GetSplitterPosition(), 704);  // tabs 100 wide: 810 - 100 - 6
  EXPECT_EQ(c->m_pPanel2->left, 710);

  // 150 wide cannot hold 100 + 6 + 100: the second side keeps its minimum
  host.Resize(170, 600, r);
  EXPECT_EQ(host.controls[1], CRect(10, 60, 54, 480));
  EXPECT_EQ(host.controls[2], CRect(60, 60, 160, 480));
}

TEST_F(SplitTest, ContainerIsKeptAtItsOwnMinimumWidth) {
  ASSERT_TRUE(r.SetMinSizeByName("S", CSize{500, 10}));
  host.Resize(420, 600, r);  // 400 available: widened to 500, then split by the share
  EXPECT_EQ(host.controls[1], CRect(10, 60, 135, 480));
  EXPECT_EQ(host.controls[2], CRect(141, 60, 510, 480));
}

TEST(SplitTruncation, RatioTimesWidthIsTruncatedTowardZero) {
  // 29 / 100 is 0.28999999999999998 in double, and 100 times it is just under 29.
  FakeResizerHost host;
  host.client = CRect(0, 0, 120, 500);
  host.controls = {{1, CRect(10, 10, 39, 400)}, {2, CRect(45, 10, 110, 400)}};
  CWndResizer r;
  ASSERT_TRUE(r.AttachToDialog(&host));
  ASSERT_TRUE(r.AddSplitContainer("S", 1, 2));
  auto* c = dynamic_cast<CWndResizer::CSplitContainer*>(CWndResizer::FindPanel(&r.Root(), "S"));
  ASSERT_EQ(c->Width(), 100);
  ASSERT_TRUE(r.Relayout());
  EXPECT_EQ(host.controls[1], CRect(10, 10, 38, 400));
  EXPECT_EQ(host.controls[2], CRect(44, 10, 110, 400));
  c->SetSplitterPosition(39);
  EXPECT_EQ(c->GetSplitterPosition(), 38);
  EXPECT_DOUBLE_EQ(c->m_dRatio, 0.28);
}

TEST_F(SplitTest, HoverCapturesOnlyWithoutKeysAndReleasesOffTheBar) {
  r.OnMouseMove(CWndResizer::MK_CONTROL, 212, 100);
  EXPECT_FALSE(host.captured);
  EXPECT_EQ(r.TrackedSplitter(), nullptr);

  r.OnMouseMove(0, 212, 100);
  EXPECT_TRUE(host.captured);
  EXPECT_EQ(host.cursorOrientation, 1);
  EXPECT_EQ(r.TrackedSplitter(), c->m_pSplitter);

  r.OnMouseMove(0, 100, 100);  // onto the tree
  EXPECT_FALSE(host.captured);
  EXPECT_EQ(host.cursorOrientation, 0);
  EXPECT_EQ(host.restored, std::vector<CWndResizer::IHost::CursorToken>{42});
  EXPECT_EQ(r.TrackedSplitter(), nullptr);

  r.OnMouseMove(0, 212, 100);
  r.OnMouseMove(0, 212, 540);  // below the bar, on the dialog itself
  EXPECT_FALSE(host.captured);
}

TEST_F(SplitTest, DragKeepsTheGrabDistanceAndMovesBothSidesInOneBatch) {
  r.OnMouseMove(0, 212, 100);
  r.OnLButtonDown(CWndResizer::MK_LBUTTON, 212, 100);
  EXPECT_EQ(r.SplitterOffset(), 2);
  host.batches.clear();
  r.OnMouseMove(CWndResizer::MK_LBUTTON, 312, 150);
  EXPECT_EQ(Bar(), CRect(310, 60, 316, 480));
  EXPECT_EQ(r.SplitterOffset(), 2);
  ASSERT_EQ(host.batches.size(), 1u);
  EXPECT_EQ(host.batches[0].size(), 2u);
  EXPECT_EQ(host.controls[1], CRect(10, 60, 310, 480));
  EXPECT_EQ(host.controls[2], CRect(316, 60, 810, 480));

  r.OnMouseMove(CWndResizer::MK_LBUTTON, 312, 150);  // no change, no move
  EXPECT_EQ(host.batches.size(), 1u);

  r.OnLButtonUp(0, 312, 150);  // released over the bar: still hovering
  EXPECT_TRUE(host.captured);
  r.OnLButtonDown(CWndResizer::MK_LBUTTON, 312, 150);
  r.OnMouseMove(CWndResizer::MK_LBUTTON, 500, 150);
  r.OnLButtonUp(0, 600, 150);  // released away from the bar
  EXPECT_FALSE(host.captured);
  EXPECT_EQ(host.cursorOrientation, 0);
  EXPECT_EQ(host.controls[1], CRect(10, 60, 498, 480));
}

TEST_F(SplitTest, DragPastTheMinimumLeavesTheBarAtTheLimit) {
  ASSERT_TRUE(r.SetMinSizeById(1, CSize{100, 100}));
  r.OnMouseMove(0, 212, 100);
  r.OnLButtonDown(CWndResizer::MK_LBUTTON, 212, 100);
  r.OnMouseMove(CWndResizer::MK_LBUTTON, 30, 100);
  EXPECT_EQ(host.controls[1], CRect(10, 60, 110, 480));
  EXPECT_EQ(r.SplitterOffset(), 0);  // the pointer is left of the bar
}

TEST_F(SplitTest, DetachAndLostPointerReleaseTheCapture) {
  r.OnMouseMove(0, 212, 100);
  ASSERT_TRUE(host.captured);
  r.ReleaseSplitter();
  EXPECT_FALSE(host.captured);
  EXPECT_EQ(host.cursorOrientation, 0);

  r.OnMouseMove(0, 212, 100);
  ASSERT_TRUE(host.captured);
  r.Detach();
  EXPECT_FALSE(host.captured);
  EXPECT_EQ(host.restored.size(), 2u);
}

TEST_F(SplitTest, GripDotsAreDrawnOnceShown) {
  RecordingCanvas before;
  r.OnPaint(before);
  EXPECT_TRUE(before.dots.empty());
  EXPECT_FALSE(r.SetShowSplitterGrip("_root", true));
  EXPECT_FALSE(r.SetShowSplitterGrip("nothing", true));
  EXPECT_TRUE(r.SetShowSplitterGrip("S", true));

  RecordingCanvas after;
  r.OnPaint(after);
  const std::vector<std::pair<CRect, Dot>> expected = {
      {CRect(212, 265, 214, 267), Dot::White},  {CRect(212, 269, 214, 271), Dot::White},
      {CRect(212, 273, 214, 275), Dot::White},  {CRect(211, 264, 213, 266), Dot::Shadow},
      {CRect(211, 268, 213, 270), Dot::Shadow}, {CRect(211, 272, 213, 274), Dot::Shadow},
  };
  EXPECT_EQ(after.dots, expected);
}

}  // namespace

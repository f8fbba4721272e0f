#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FeatureSlots.h"

namespace {

using Journal = std::vector<std::string>;

class FakeWindow : public IFeatureWindow {
 public:
  FakeWindow(int slot, Journal& j, DockRect r) : rect(r), m_slot(slot), m_j(j) {}

  DockRect WindowRect() const override { return rect; }
  DockRect MinimumFrame() const override {
    return minimum.Empty() ? IFeatureWindow::MinimumFrame() : minimum;
  }
  void MoveTo(const DockRect& r) override {
    rect = r;
    visible = true;
    Log("move");
  }
  void HideWindow() override {
    visible = false;
    Log("hide");
  }
  void Prepare(bool connected, bool justCreated) override {
    preparedConnected = connected;
    lastJustCreated = justCreated;
    Log("prepare");
  }
  void ShowAndActivate() override {
    visible = true;
    Log("show");
  }
  void AfterShow() override { Log("after"); }
  bool IsSerialIdle() override {
    Log("idle?");
    return idle;
  }
  bool IsCallRunning() override { return callRunning; }
  void EndCallAndWait() override {
    callRunning = false;
    Log("endcall");
  }

  DockRect rect;
  DockRect minimum;  // empty: it cannot be resized
  bool visible = false;
  bool idle = true;
  bool callRunning = false;
  bool preparedConnected = false;
  bool lastJustCreated = false;

 private:
  void Log(const std::string& what) { m_j.push_back(std::to_string(m_slot) + ":" + what); }
  int m_slot;
  Journal& m_j;
};

class FakeHost : public IFeatureHost {
 public:
  DockRect MainRect() const override { return main; }
  DockRect ScreenArea(const DockRect&) const override { return screen; }
  bool MoveMainWindow(const DockRect& r) override {
    if (!canMoveMain) return false;
    main = r;
    mainMoves.push_back(r);
    return true;
  }
  bool IsConnected() const override { return connected; }
  void BeginWaitCursor() override { ++cursorDepth; }
  void EndWaitCursor() override { --cursorDepth; }
  void SetButtonEnabled(int slot, bool enabled) override { buttonEnabled[slot] = enabled; }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  std::unique_ptr<IFeatureWindow> CreateFeatureWindow(int slot) override {
    ++creations[slot];
    if (failCreation[slot]) return nullptr;
    auto w = std::make_unique<FakeWindow>(slot, journal, DockRect{900, 100, 1100, 400});
    made[slot] = w.get();
    return w;
  }

  DockRect main{100, 200, 500, 500};
  DockRect screen;  // empty: no limit
  bool canMoveMain = false;
  std::vector<DockRect> mainMoves;
  bool connected = false;
  int cursorDepth = 0;
  std::array<bool, kFeatureSlotCount> buttonEnabled{true, true, true, true, true, true};
  std::array<bool, kFeatureSlotCount> failCreation{};
  std::array<int, kFeatureSlotCount> creations{};
  std::array<FakeWindow*, kFeatureSlotCount> made{};
  std::vector<std::string> messages;
  Journal journal;
};

class FeatureSlotsTest : public ::testing::Test {
 protected:
  FeatureSlotsTest() : slots(host) {
    auto t = std::make_unique<FakeWindow>(kSlotAtTerminal, host.journal, DockRect{0, 0, 300, 300});
    terminal = t.get();
    slots.Adopt(kSlotAtTerminal, std::move(t));
  }

  void ExpectButtonsAndCursorRestored() {
    EXPECT_EQ(host.cursorDepth, 0);
    for (bool b : host.buttonEnabled) EXPECT_TRUE(b);
  }

  FakeHost host;
  FeatureSlots slots;
  FakeWindow* terminal = nullptr;
};

TEST_F(FeatureSlotsTest, OpeningCreatesOncePreparesShowsAndHidesTheOther) {
  host.connected = true;
  ASSERT_TRUE(slots.Open(kSlotAtTerminal));
  host.journal.clear();

  ASSERT_TRUE(slots.Open(kSlotSms));
  FakeWindow* sms = host.made[kSlotSms];
  ASSERT_NE(sms, nullptr);
  EXPECT_EQ(host.journal, (Journal{"4:idle?", "4:hide", "0:prepare", "0:move", "0:show", "0:after"}));
  EXPECT_TRUE(sms->preparedConnected);
  EXPECT_TRUE(sms->lastJustCreated);
  EXPECT_EQ(slots.Shown(kSlotSms), sms);
  EXPECT_EQ(slots.Shown(kSlotAtTerminal), nullptr);
  EXPECT_FALSE(terminal->visible);

  ASSERT_TRUE(slots.Open(kSlotAtTerminal));
  ASSERT_TRUE(slots.Open(kSlotSms));
  EXPECT_EQ(host.creations[kSlotSms], 1);
  EXPECT_FALSE(sms->lastJustCreated);
  ExpectButtonsAndCursorRestored();
}

TEST_F(FeatureSlotsTest, BusyTerminalRefusesWithNoChangeAtAll) {
  ASSERT_TRUE(slots.Open(kSlotAtTerminal));
  terminal->idle = false;
  host.journal.clear();

  for (int slot : {kSlotSms, kSlotSettings, kSlotPhonebook, kSlotCalls, kSlotConsume}) {
    EXPECT_FALSE(slots.Open(slot));
    ExpectButtonsAndCursorRestored();
  }
  EXPECT_EQ(host.journal, Journal(5, "4:idle?"));
  EXPECT_EQ(slots.Shown(kSlotAtTerminal), terminal);
  EXPECT_TRUE(terminal->visible);
  EXPECT_EQ(host.creations, (std::array<int, kFeatureSlotCount>{}));
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(FeatureSlotsTest, SameButtonTwiceReshowsWithoutHidingOrIdleCheck) {
  ASSERT_TRUE(slots.Open(kSlotAtTerminal));
  terminal->idle = false;  // its own button never asks
  host.journal.clear();
  ASSERT_TRUE(slots.Open(kSlotAtTerminal));
  // Docked at its first showing: put back beside the main window.
  EXPECT_EQ(host.journal, (Journal{"4:move", "4:prepare", "4:show", "4:after"}));
  EXPECT_EQ(slots.Shown(kSlotAtTerminal), terminal);
}

TEST_F(FeatureSlotsTest, RunningCallIsEndedBeforeTheNewWindowShows) {
  for (int caller : {kSlotCalls, kSlotPhonebook}) {
    ASSERT_TRUE(slots.Open(caller));
    host.made[caller]->callRunning = true;
    host.journal.clear();
    ASSERT_TRUE(slots.Open(kSlotSettings));
    const std::string s = std::to_string(caller);
    // Its first showing places it; the second puts it back where it is docked.
    const Journal place = caller == kSlotCalls ? Journal{"1:prepare", "1:move"}
                                               : Journal{"1:move", "1:prepare"};
    Journal expected{s + ":endcall", s + ":hide"};
    expected.insert(expected.end(), place.begin(), place.end());
    expected.insert(expected.end(), {"1:show", "1:after"});
    EXPECT_EQ(host.journal, expected);
    EXPECT_FALSE(host.made[caller]->callRunning);
  }
}

TEST_F(FeatureSlotsTest, FailedCreationShowsMessageKeepsNothingAndRetries) {
  host.failCreation[kSlotCalls] = true;
  EXPECT_FALSE(slots.Open(kSlotCalls));
  EXPECT_EQ(host.messages, (std::vector<std::string>{"Error creating Dialog [Call]"}));
  EXPECT_EQ(slots.Window(kSlotCalls), nullptr);
  EXPECT_EQ(slots.Shown(kSlotCalls), nullptr);
  ExpectButtonsAndCursorRestored();

  host.failCreation[kSlotCalls] = false;
  EXPECT_TRUE(slots.Open(kSlotCalls));
  EXPECT_EQ(host.creations[kSlotCalls], 2);
  EXPECT_NE(slots.Shown(kSlotCalls), nullptr);
}

TEST(FeatureSlotsText, CreationFailureTexts) {
  EXPECT_EQ(FeatureSlots::CreationFailureText(kSlotSms), "Error creating Dialog [SMS]");
  EXPECT_EQ(FeatureSlots::CreationFailureText(kSlotSettings),
            "Error creating Dialog [ConnectionProperties]");
  EXPECT_EQ(FeatureSlots::CreationFailureText(kSlotPhonebook), "Error creating Dialog [Phonebook]");
  EXPECT_EQ(FeatureSlots::CreationFailureText(kSlotAtTerminal), "Error creating Dialog [Custom]");
  EXPECT_EQ(FeatureSlots::CreationFailureText(kSlotConsume),
            "Error creating Dialog [ConnectionProperties]");
}

// Left where the window system puts it, a window opened over the main
// window and its buttons.
TEST_F(FeatureSlotsTest, FirstShowingDocksEveryWindowBesideTheMainWindow) {
  for (int slot = 0; slot < kFeatureSlotCount; ++slot) {
    SCOPED_TRACE(slot);
    ASSERT_TRUE(slots.Open(slot));
    FakeWindow* w = slot == kSlotAtTerminal ? terminal : host.made[slot];
    const DockRect size = w->rect;
    EXPECT_EQ(w->rect.left, host.main.right);
    EXPECT_EQ(w->rect.top, host.main.top);
    EXPECT_EQ(w->rect.Width(), size.Width());
    EXPECT_TRUE(slots.IsDocked(slot));
    EXPECT_FALSE(slots.UndockedRect(slot).has_value());
  }
  // Docked, it goes along with the main window.
  host.main = DockRect{0, 0, 400, 300};
  slots.OnMainMoved();
  EXPECT_EQ(host.made[kSlotConsume]->rect, (DockRect{400, 0, 600, 300}));
  // Dragged away, it stays where the user put it at its next showing.
  FakeWindow* sms = host.made[kSlotSms];
  ASSERT_TRUE(slots.Open(kSlotSms));
  sms->rect = DockRect{700, 500, 900, 800};
  slots.DockFeatureDialog(kSlotSms, kDockOnMoveEnd);
  ASSERT_TRUE(slots.Open(kSlotCalls));
  ASSERT_TRUE(slots.Open(kSlotSms));
  EXPECT_EQ(sms->rect, (DockRect{700, 500, 900, 800}));
}

// The main window near the screen's right edge: it makes room, and both
// windows are whole on the screen.
TEST_F(FeatureSlotsTest, FirstShowingBesideAMainWindowAtTheRightEdgeKeepsBothOnTheScreen) {
  host.screen = DockRect{0, 0, 1600, 900};
  host.main = DockRect{1190, 100, 1592, 521};
  host.canMoveMain = true;
  ASSERT_TRUE(slots.Open(kSlotSms));
  const DockRect w = host.made[kSlotSms]->rect;
  EXPECT_EQ(host.mainMoves, (std::vector<DockRect>{{998, 100, 1400, 521}}));
  EXPECT_EQ(w, (DockRect{1400, 100, 1600, 400}));
}

TEST_F(FeatureSlotsTest, DockedWindowHiddenStaysDockedAndReturnsBesideMovedMain) {
  ASSERT_TRUE(slots.Open(kSlotSms));
  FakeWindow* sms = host.made[kSlotSms];
  sms->rect = DockRect{520, 230, 720, 530};  // released 20 px off the corner
  slots.DockFeatureDialog(kSlotSms, kDockOnMoveEnd);
  EXPECT_TRUE(slots.IsDocked(kSlotSms));
  EXPECT_EQ(sms->rect, (DockRect{500, 200, 700, 500}));  // frames touch, tops align

  // Shown and docked: follows the main window.
  host.main = DockRect{0, 0, 400, 300};
  slots.OnMainMoved();
  EXPECT_EQ(sms->rect, (DockRect{400, 0, 600, 300}));

  // Hidden: stays behind, comes back beside the main window's new place.
  ASSERT_TRUE(slots.Open(kSlotAtTerminal));
  host.main = DockRect{1000, 50, 1400, 350};
  slots.OnMainMoved();
  EXPECT_EQ(sms->rect, (DockRect{400, 0, 600, 300}));
  ASSERT_TRUE(slots.Open(kSlotSms));
  EXPECT_EQ(sms->rect, (DockRect{1400, 50, 1600, 350}));
  EXPECT_TRUE(sms->visible);
}

TEST_F(FeatureSlotsTest, DockedByMainMoveThenUndockedRestoresLastOwnDocking) {
  ASSERT_TRUE(slots.Open(kSlotPhonebook));
  FakeWindow* pb = host.made[kSlotPhonebook];
  // Dragged away from where its first showing docked it.
  const DockRect original{900, 100, 1100, 400};
  pb->rect = original;
  slots.DockFeatureDialog(kSlotPhonebook, kDockOnMoveEnd);
  ASSERT_FALSE(slots.IsDocked(kSlotPhonebook));

  // Own docking saves the original rectangle, then the user drags it away.
  slots.DockFeatureDialog(kSlotPhonebook, kDockToggle);
  ASSERT_TRUE(slots.IsDocked(kSlotPhonebook));
  pb->rect = DockRect{700, 600, 900, 900};
  slots.DockFeatureDialog(kSlotPhonebook, kDockOnMoveEnd);
  ASSERT_FALSE(slots.IsDocked(kSlotPhonebook));

  // The main window is moved next to it: docked, no new saved rectangle.
  host.main = DockRect{310, 590, 710, 890};
  slots.OnMainMoveEnded();
  EXPECT_TRUE(slots.IsDocked(kSlotPhonebook));
  EXPECT_EQ(pb->rect, (DockRect{710, 590, 910, 890}));
  EXPECT_EQ(slots.UndockedRect(kSlotPhonebook), original);

  slots.DockFeatureDialog(kSlotPhonebook, kDockToggle);
  EXPECT_FALSE(slots.IsDocked(kSlotPhonebook));
  EXPECT_EQ(pb->rect, original);
}

TEST_F(FeatureSlotsTest, MainMoveEndDocksOnlyShownUndockedNearWindows) {
  ASSERT_TRUE(slots.Open(kSlotCalls));
  FakeWindow* calls = host.made[kSlotCalls];
  calls->rect = DockRect{600, 300, 800, 600};  // dragged away: undocked
  slots.DockFeatureDialog(kSlotCalls, kDockOnMoveEnd);
  calls->rect = DockRect{540, 240, 740, 540};  // 40 px from the corner, not docked
  ASSERT_TRUE(slots.Open(kSlotSms));          // Calls hidden now
  FakeWindow* sms = host.made[kSlotSms];
  sms->rect = DockRect{560, 200, 760, 500};    // 60 px: too far
  slots.DockFeatureDialog(kSlotSms, kDockOnMoveEnd);
  host.journal.clear();
  slots.OnMainMoveEnded();
  EXPECT_FALSE(slots.IsDocked(kSlotCalls));
  EXPECT_FALSE(slots.IsDocked(kSlotSms));
  EXPECT_TRUE(host.journal.empty());

  // Without anything saved, an undock leaves the window in place.
  sms->rect = DockRect{545, 205, 745, 505};
  slots.OnMainMoveEnded();
  ASSERT_TRUE(slots.IsDocked(kSlotSms));
  const DockRect docked = sms->rect;
  slots.DockFeatureDialog(kSlotSms, kDockToggle);
  EXPECT_FALSE(slots.IsDocked(kSlotSms));
  EXPECT_EQ(sms->rect, docked);
}

TEST_F(FeatureSlotsTest, CloseBoxClearsShownSoOpeningAnotherHidesNothing) {
  ASSERT_TRUE(slots.Open(kSlotCalls));
  slots.OnWindowClosed(kSlotCalls);
  host.journal.clear();
  ASSERT_TRUE(slots.Open(kSlotSms));
  EXPECT_EQ(host.journal, (Journal{"0:prepare", "0:move", "0:show", "0:after"}));
}

TEST_F(FeatureSlotsTest, ACallOfAHiddenWindowEndsTooButNotWhenItsOwnWindowShows) {
  ASSERT_TRUE(slots.Open(kSlotPhonebook));
  ASSERT_TRUE(slots.Open(kSlotCalls));  // the phonebook hidden by the table
  slots.OnWindowClosed(kSlotCalls);     // the Calls window by its close box
  host.made[kSlotPhonebook]->callRunning = true;
  host.made[kSlotCalls]->callRunning = true;
  host.journal.clear();
  // Its own window showing again leaves the Calls window's call alone.
  ASSERT_TRUE(slots.Open(kSlotCalls));
  EXPECT_EQ(host.journal, (Journal{"2:endcall", "3:move", "3:prepare", "3:show", "3:after"}));
  EXPECT_TRUE(host.made[kSlotCalls]->callRunning);
  host.journal.clear();
  slots.OnWindowClosed(kSlotCalls);
  ASSERT_TRUE(slots.Open(kSlotSms));
  EXPECT_EQ(host.journal, (Journal{"3:endcall", "0:prepare", "0:move", "0:show", "0:after"}));
  ExpectButtonsAndCursorRestored();
}

// A 1280 x 800 screen; the main window where the window manager puts it.
TEST_F(FeatureSlotsTest, AWindowTooWideForTheRoomDocksOnTheScreenBesideTheMainWindow) {
  host.screen = DockRect{0, 0, 1280, 800};
  host.main = DockRect{429, 140, 831, 561};
  host.canMoveMain = true;
  ASSERT_TRUE(slots.Open(kSlotSms));
  FakeWindow* w = host.made[kSlotSms];
  w->rect = DockRect{860, 150, 1627, 780};  // 767 x 630, reaching off the screen
  w->minimum = DockRect{0, 0, 652, 472};

  slots.DockFeatureDialog(kSlotSms, kDockOnMoveEnd);
  ASSERT_TRUE(slots.IsDocked(kSlotSms));
  // As narrow as it can be, and the main window moved left to make room.
  EXPECT_EQ(host.mainMoves, (std::vector<DockRect>{{226, 140, 628, 561}}));
  EXPECT_EQ(w->rect, (DockRect{628, 140, 1280, 770}));

  // The Dock/Undock action at that place undocks it: back where it was
  // released, but whole on the screen.
  slots.DockFeatureDialog(kSlotSms, kDockToggle);
  EXPECT_FALSE(slots.IsDocked(kSlotSms));
  EXPECT_EQ(w->rect, (DockRect{513, 150, 1280, 780}));

  // Docked again, then the user drags the main window to the right edge:
  // the docked window stays on the screen, over the main window.
  slots.DockFeatureDialog(kSlotSms, kDockToggle);
  ASSERT_TRUE(slots.IsDocked(kSlotSms));
  host.main = DockRect{878, 140, 1280, 561};
  slots.OnMainMoved();
  EXPECT_EQ(w->rect.right, 1280);
  EXPECT_EQ(w->rect.top, 140);
  EXPECT_EQ(host.mainMoves.size(), 1u);  // the user's own move is not undone
  // There, the Dock/Undock action undocks it.
  slots.DockFeatureDialog(kSlotSms, kDockToggle);
  EXPECT_FALSE(slots.IsDocked(kSlotSms));
}

TEST_F(FeatureSlotsTest, WithoutRoomAndAMainWindowThatCannotMoveTheWindowDocksOverIt) {
  host.screen = DockRect{0, 0, 1280, 800};
  host.main = DockRect{429, 140, 831, 561};
  ASSERT_TRUE(slots.Open(kSlotSettings));
  FakeWindow* w = host.made[kSlotSettings];
  w->rect = DockRect{850, 160, 1363, 605};  // 513 x 445, fixed size
  slots.DockFeatureDialog(kSlotSettings, kDockOnMoveEnd);
  ASSERT_TRUE(slots.IsDocked(kSlotSettings));
  EXPECT_EQ(w->rect, (DockRect{767, 140, 1280, 585}));
}

}  // namespace

// Sequencing and looping of the command tree's groups with fake time and a
// recording terminal: when each command leaves, which commands are taken or
// passed over, how a run ends, wraps, and stops.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CommandModel.h"
#include "SequenceRunner.h"

namespace {

struct ItemDef {
  ItemDef(const char* t, bool d = false, bool f = true, std::vector<std::string> c = {})
      : text(t), disabled(d), font(f), children(std::move(c)) {}
  std::string text;
  bool disabled;
  bool font;  // every item read from a file has a font entry
  std::vector<std::string> children;
};
struct GroupDef {
  std::string label;
  std::vector<ItemDef> items;
};

// The tree's top level with a selection.
class FakeTree final : public ISequenceTree {
 public:
  const CommandNode* SelectedItem() override { return selected; }
  const CommandNode* NextTopLevel(const CommandNode& root) override {
    for (size_t i = 0; i + 1 < roots.size(); ++i)
      if (roots[i].get() == &root) return roots[i + 1].get();
    return nullptr;
  }
  CommandNode* Add(const GroupDef& g) {
    auto root = std::make_unique<CommandNode>();
    root->text = g.label;
    root->look.hasFont = true;
    for (const ItemDef& it : g.items) {
      auto n = std::make_unique<CommandNode>();
      n->text = it.text;
      n->data.bDisabled = it.disabled;
      n->look.hasFont = it.font;
      for (const std::string& c : it.children) {
        auto cn = std::make_unique<CommandNode>();
        cn->text = c;
        n->AddChild(std::move(cn));
      }
      root->AddChild(std::move(n));
    }
    roots.push_back(std::move(root));
    return roots.back().get();
  }
  std::vector<std::unique_ptr<CommandNode>> roots;
  const CommandNode* selected = nullptr;
};

class FakeRunTimer final : public ISequenceTimer {
 public:
  void Arm(int delayMs, uint64_t generation) override {
    armed = true;
    due = now + delayMs;
    gen = generation;
  }
  void Cancel() override { armed = false; }
  int64_t NowUs() override { return static_cast<int64_t>(now) * 1000; }
  long now = 0;
  bool armed = false;
  long due = 0;
  uint64_t gen = 0;
};

struct Sent {
  long at;
  std::string bytes;
  bool operator==(const Sent& o) const { return at == o.at && bytes == o.bytes; }
};
std::ostream& operator<<(std::ostream& os, const Sent& s) { return os << s.at << ":\"" << s.bytes << "\""; }

class RecordingTarget final : public ISequenceTarget {
 public:
  explicit RecordingTarget(FakeRunTimer& t) : timer(t) {}
  bool IsConnected() override { return connected; }
  int TimerSeq() override { return timerSeq; }
  void SetCommandLine(const std::string& bytes) override {
    line = bytes;
    shown.push_back({timer.now, bytes});
  }
  void Execute() override {
    sent.push_back({timer.now, line});
    if (onExecute) onExecute();
  }
  void RunStateChanged(bool running, bool sequencing, bool looping) override {
    states.push_back({running, sequencing, looping});
  }
  struct State {
    bool running, sequencing, looping;
    bool operator==(const State& o) const {
      return running == o.running && sequencing == o.sequencing && looping == o.looping;
    }
  };
  FakeRunTimer& timer;
  bool connected = true;
  int timerSeq = 4;
  std::string line;
  std::vector<Sent> shown, sent;
  std::vector<State> states;
  std::function<void()> onExecute;
};

struct SequenceRun : ::testing::Test {
  FakeTree tree;
  FakeRunTimer timer;
  RecordingTarget target{timer};
  CSequenceRunner runner{tree, timer, target};

  // Fires the timer as fake time passes.
  void RunFor(long ms) {
    const long end = timer.now + ms;
    while (timer.armed && timer.due <= end) {
      timer.now = timer.due;
      timer.armed = false;
      runner.OnTimer(timer.gen);
    }
    timer.now = end;
  }
  void ExpectIdle() {
    EXPECT_FALSE(runner.Running());
    EXPECT_FALSE(runner.Sequencing());
    EXPECT_FALSE(runner.Looping());
    EXPECT_FALSE(timer.armed);
    ASSERT_FALSE(target.states.empty());
    EXPECT_EQ(target.states.back(), (RecordingTarget::State{false, false, false}));
  }
};

// One group run once: the send times follow "previous send + pause + 100 ms
// settle"; the pause is the command's own marker, else its group's marker,
// else TimerSeq.
struct TimingCase {
  const char* name;
  GroupDef group;
  int timerSeq;
  std::vector<Sent> expected;
};
void PrintTo(const TimingCase& c, std::ostream* os) { *os << c.name; }

class SequenceTiming : public SequenceRun, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(SequenceTiming, CommandsLeaveAtTheirTimesAndTheRunEnds) {
  const TimingCase& c = GetParam();
  target.timerSeq = c.timerSeq;
  tree.selected = tree.Add(c.group);
  runner.StartSequence(1);
  EXPECT_TRUE(runner.Running());
  EXPECT_EQ(target.states.front(), (RecordingTarget::State{true, true, false}));
  RunFor(60000);
  EXPECT_EQ(target.sent, c.expected);
  ExpectIdle();
}

INSTANTIATE_TEST_SUITE_P(
    Examples, SequenceTiming,
    ::testing::Values(
        TimingCase{"GroupMarker", {"Group [300ms]", {{"AT+A"}, {"AT+B"}, {"AT+C"}}}, 4,
                   {{0, "AT+A"}, {400, "AT+B"}, {800, "AT+C"}}},
        TimingCase{"ItemMarkers",
                   {"Group [300ms]", {{"AT+A [50ms]"}, {"AT+B"}, {"AT+C [1000ms]"}, {"AT+D"}}},
                   4,
                   {{0, "AT+A"}, {150, "AT+B"}, {550, "AT+C"}, {1650, "AT+D"}}},
        TimingCase{"FirstItemMarkerWithoutGroupMarker", {"Group", {{"AT+A [20ms]"}, {"AT+B"}}}, 4,
                   {{0, "AT+A"}, {120, "AT+B"}}},
        TimingCase{"NoMarkerTimerSeq4", {"Group", {{"AT+A"}, {"AT+B"}}}, 4, {{0, "AT+A"}, {4100, "AT+B"}}},
        // A pause below 1 ms ends the run after the first command.
        TimingCase{"NoMarkerTimerSeq0", {"Group", {{"AT+A"}, {"AT+B"}}}, 0, {{0, "AT+A"}}},
        TimingCase{"DisabledAndCommentsPassedOver",
                   {"Group [200ms]",
                    {{"# note"}, {"AT+X", true}, {"AT+A"}, {"  #AT+Y"}, {"AT+Z", true}, {"AT+B"}, {"#end"}}},
                   4,
                   {{0, "AT+A"}, {300, "AT+B"}}},
        // Ends like a marker but is none: sent as it is, followed by TimerSeq,
        // not by the group's pause.
        TimingCase{"OneDigitIsNoMarker", {"Group [200ms]", {{"AT+A"}, {"AT+B [5ms]"}, {"AT+C"}}}, 4,
                   {{0, "AT+A"}, {300, "AT+B [5ms]"}, {4400, "AT+C"}}},
        // A marker of 0 or less is no pause: the run goes on.
        TimingCase{"NegativeItemMarkerIsNoPause", {"Group [200ms]", {{"AT+A"}, {"AT+B [-5ms]"}, {"AT+C"}}}, 1,
                   {{0, "AT+A"}, {300, "AT+B"}, {1400, "AT+C"}}},
        TimingCase{"NegativeGroupMarkerIsNoPause", {"Group [-50ms]", {{"AT+A"}, {"AT+B"}}}, 2,
                   {{0, "AT+A"}, {2100, "AT+B"}}},
        TimingCase{"ZeroGroupMarkerIsNoPause", {"Group [00ms]", {{"AT+A"}, {"AT+B"}}}, 1,
                   {{0, "AT+A"}, {1100, "AT+B"}}}),
    [](const ::testing::TestParamInfo<TimingCase>& i) { return std::string(i.param.name); });

TEST_F(SequenceRun, TokensBecomeBytesOnlyForItemsWithAFontAndGroupsAreShownNotSent) {
  tree.selected = tree.Add({"Group [10ms]",
                            {{"AT+CMGS=\"123\"<CR>hi<CTRL-Z> [20ms]"},
                             {"AT<CR>", false, false},
                             {"Inner group", false, true, {"AT+Q"}},
                             {"at<lf><Esc>"}}});
  runner.StartSequence(1);
  RunFor(10000);
  EXPECT_EQ(target.sent, (std::vector<Sent>{{0, "AT+CMGS=\"123\"\rhi\x1a"}, {120, "AT<CR>"}, {340, "at\n<Esc>"}}));
  // The group with children takes its turn and pause in the command line.
  ASSERT_EQ(target.shown.size(), 4u);
  EXPECT_EQ(target.shown[2], (Sent{230, "Inner group"}));
  ExpectIdle();
}

TEST_F(SequenceRun, TheTimeAStepTakesIsNotAddedToThePause) {
  tree.selected = tree.Add({"Group [20ms]", {{"AT+A"}, {"AT+B"}, {"AT+C"}}});
  target.onExecute = [this] { timer.now += 7; };  // a slow Execute
  runner.StartLooping(1);
  RunFor(400);
  EXPECT_EQ(target.sent, (std::vector<Sent>{{0, "AT+A"}, {120, "AT+B"}, {240, "AT+C"}, {360, "AT+A"}}));
}

TEST_F(SequenceRun, WithoutAModuleCommandsAreShownAtTheNormalPaceAndNothingIsSent) {
  target.connected = false;
  tree.selected = tree.Add({"Group [50ms]", {{"AT+A"}, {"AT+B"}}});
  runner.StartSequence(1);
  RunFor(10000);
  EXPECT_TRUE(target.sent.empty());
  EXPECT_EQ(target.shown, (std::vector<Sent>{{0, "AT+A"}, {150, "AT+B"}}));
  ExpectIdle();
}

TEST_F(SequenceRun, ThreeGroupsFromTheLastButOneTakeTheTwoThatExist) {
  tree.Add({"First", {{"AT+X"}}});
  tree.Add({"Second", {{"AT+Y"}}});
  tree.selected = tree.Add({"Third [100ms]", {{"AT+A"}, {"AT+B"}}});
  tree.Add({"Fourth [300ms]", {{"#"}, {"AT+C"}, {"AT+D"}}});
  runner.StartSequence(3);
  EXPECT_EQ(runner.GroupCount(), 3);
  EXPECT_EQ(runner.GroupFirst(1)->text, "AT+C");
  EXPECT_EQ(runner.GroupFirst(2), nullptr);
  EXPECT_EQ(runner.GroupDelay(1), 300);
  RunFor(60000);
  EXPECT_EQ(target.sent, (std::vector<Sent>{{0, "AT+A"}, {200, "AT+B"}, {400, "AT+C"}, {800, "AT+D"}}));
  ExpectIdle();
}

TEST_F(SequenceRun, AGroupWithoutRunnableCommandsIsPassedOver) {
  tree.selected = tree.Add({"One [10ms]", {{"AT+A"}}});
  tree.Add({"Two [10ms]", {{"AT+X", true}, {"# all off"}}});
  tree.Add({"Three [10ms]", {{"AT+C"}}});
  runner.StartSequence(3);
  RunFor(1000);
  EXPECT_EQ(target.sent, (std::vector<Sent>{{0, "AT+A"}, {110, "AT+C"}}));
  ExpectIdle();

  // The same in a loop, which wraps from the third group to the first.
  target.sent.clear();
  runner.StartLooping(3);
  RunFor(450);
  EXPECT_EQ(target.sent,
            (std::vector<Sent>{{1000, "AT+A"}, {1110, "AT+C"}, {1220, "AT+A"}, {1330, "AT+C"}, {1440, "AT+A"}}));
  EXPECT_TRUE(runner.Looping());
}

TEST_F(SequenceRun, ALoopStartsOverWithTheFirstCommandUntilStopped) {
  tree.selected = tree.Add({"Group [200ms]", {{"#"}, {"AT+A"}, {"AT+B [50ms]"}}});
  runner.StartLooping(1);
  EXPECT_EQ(target.states.front(), (RecordingTarget::State{true, true, true}));
  RunFor(1000);
  EXPECT_EQ(target.sent, (std::vector<Sent>{{0, "AT+A"}, {300, "AT+B"}, {450, "AT+A"}, {750, "AT+B"},
                                            {900, "AT+A"}}));
  EXPECT_TRUE(runner.Looping());
  runner.StopLooping();
  RunFor(10000);
  EXPECT_EQ(target.sent.size(), 5u);
  ExpectIdle();
}

TEST_F(SequenceRun, AOneCommandLoopRepeatsIt) {
  tree.selected = tree.Add({"Group [20ms]", {{"AT"}}});
  runner.StartLooping(1);
  RunFor(400);
  EXPECT_EQ(target.sent, (std::vector<Sent>{{0, "AT"}, {120, "AT"}, {240, "AT"}, {360, "AT"}}));
}

TEST_F(SequenceRun, StopDuringTheSettleSendsNothingMoreAndALateFiringIsHarmless) {
  tree.selected = tree.Add({"Group [200ms]", {{"AT+A"}, {"AT+B"}, {"AT+C"}}});
  runner.StartSequence(1);
  RunFor(50);  // AT+A has left; the settle runs
  const uint64_t old = timer.gen;
  runner.StopSequence();
  ExpectIdle();
  runner.OnTimer(old);  // a firing that was already on its way
  RunFor(10000);
  EXPECT_EQ(target.sent, (std::vector<Sent>{{0, "AT+A"}}));
}

TEST_F(SequenceRun, AStopWhileTheCommandIsSentArmsNothing) {
  tree.selected = tree.Add({"Group [200ms]", {{"AT+A"}, {"AT+B"}}});
  target.onExecute = [this] { runner.StopSequence(); };
  runner.StartSequence(1);
  RunFor(0);
  EXPECT_FALSE(timer.armed);
  RunFor(10000);
  EXPECT_EQ(target.sent, (std::vector<Sent>{{0, "AT+A"}}));
  ExpectIdle();
}

TEST_F(SequenceRun, StoppingALoopFromTheSequencingEntryClearsBothFlags) {
  tree.selected = tree.Add({"Group [100ms]", {{"AT+A"}, {"AT+B"}}});
  runner.StartLooping(1);
  RunFor(250);
  ASSERT_EQ(target.sent.size(), 2u);
  runner.StopSequence();
  ExpectIdle();
  RunFor(10000);
  EXPECT_EQ(target.sent.size(), 2u);
  // Nothing is stuck: the loop starts again.
  runner.StartLooping(1);
  EXPECT_TRUE(runner.Looping());
  EXPECT_TRUE(runner.Running());
}

TEST_F(SequenceRun, AStartWhileARunIsActiveEndsThatRunFirst) {
  CommandNode* g1 = tree.Add({"One [100ms]", {{"AT+A"}, {"AT+B"}}});
  CommandNode* g2 = tree.Add({"Two [100ms]", {{"AT+C"}, {"AT+D"}}});
  tree.selected = g1;
  runner.StartLooping(1);
  RunFor(150);
  const uint64_t old = timer.gen;
  // A sequence started during a loop is no loop.
  tree.selected = g2;
  runner.StartSequence(1);
  EXPECT_FALSE(runner.Looping());
  runner.OnTimer(old);
  RunFor(10000);
  EXPECT_EQ(target.sent, (std::vector<Sent>{{0, "AT+A"}, {150, "AT+C"}, {350, "AT+D"}}));
  ExpectIdle();

  // A loop started during a sequence takes over.
  target.sent.clear();
  tree.selected = g1;
  runner.StartSequence(1);
  RunFor(50);
  tree.selected = g2;
  runner.StartLooping(1);
  RunFor(450);
  EXPECT_EQ(target.sent, (std::vector<Sent>{{10150, "AT+A"}, {10200, "AT+C"}, {10400, "AT+D"}, {10600, "AT+C"}}));
  EXPECT_TRUE(runner.Looping());
}

TEST_F(SequenceRun, NothingRunsWithoutAGroupWithARunnableCommand) {
  CommandNode* g = tree.Add({"Group [100ms]", {{"AT+A"}}});
  CommandNode* empty = tree.Add({"Off", {{"AT+X", true}, {"# c"}}});
  // Nothing selected; a command (no children); a group of nothing runnable.
  for (const CommandNode* sel : {static_cast<const CommandNode*>(nullptr),
                                 static_cast<const CommandNode*>(g->children[0].get()),
                                 static_cast<const CommandNode*>(empty)}) {
    tree.selected = sel;
    runner.StartSequence(1);
    runner.StartLooping(1);
    EXPECT_FALSE(runner.Running());
    EXPECT_FALSE(runner.Sequencing());
    EXPECT_FALSE(runner.Looping());
    EXPECT_FALSE(timer.armed);
  }
  RunFor(1000);
  EXPECT_TRUE(target.sent.empty());
  EXPECT_TRUE(target.states.empty());  // no state was ever shown

  // Looping on a command leaves a running sequence alone; a sequence start
  // on it ends the run.
  tree.selected = g;
  runner.StartSequence(1);
  tree.selected = g->children[0].get();
  runner.StartLooping(1);
  EXPECT_TRUE(runner.Running());
  runner.StartSequence(1);
  ExpectIdle();
}

TEST(SequencePauseMarker, OnlyAPositiveMarkerIsAPause) {
  struct {
    const char* text;
    int ms;
  } cases[] = {{"AT+CSQ [50ms]", 50},   {"AT+CSQ [ 12ms]", 12}, {"AT [123456ms]", 123456},
               {"AT [0500ms]", 500},    {"AT [5ms]", 0},        {"AT [00ms]", 0},
               {"AT [ab12ms]", 0},      {"AT [-5ms]", 0},       {"AT+CSQ", 0}};
  for (const auto& c : cases) EXPECT_EQ(SequencePauseMarker(c.text), c.ms) << c.text;
}

}  // namespace

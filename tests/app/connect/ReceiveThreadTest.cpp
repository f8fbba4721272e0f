#include "ReceiveThread.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "AtChannelLink.h"
#include "FakeClock.h"
#include "FakeLink.h"
#include "GlobalLock.h"
#include "LineCycleWait.h"
#include "StepClock.h"
#include "TestDevice.h"
#include "WaitUntil.h"

namespace {

TEST(ReceivePrompts, Rules) {
  struct Case {
    const char* text;
    bool user, pass;
  };
  const Case cases[] = {
      {"login\r\nUsername:\r\n", true, false},
      {"Password:\r\n", false, true},
      {"Username:\r\nPassword:\r\n", true, false},  // both: only the user name
      {"Username: \r\nPassword:\n", true, false},
      {"Password:", false, false},                  // no line end: nothing
      {"OK\r\n", false, false},
  };
  for (const Case& c : cases) {
    PromptState p = DetectPrompts(c.text);
    EXPECT_EQ(p.username, c.user) << c.text;
    EXPECT_EQ(p.password, c.pass) << c.text;
  }
}

// The prompt as the terminal must know it when it sends the reply: reads
// split it, other lines come between it and the reply (a password was
// logged in clear when a RING came in between, or when "Password:" and its
// line end came in two reads).
TEST(ReceivePrompts, PendingUntilAnsweredAcrossReads) {
  struct Case {
    const char* what;
    std::vector<const char*> reads;  // "take" answers the prompt
    bool user, pass;
  };
  const Case cases[] = {
      {"a line after it", {"\r\nPassword:\r\n", "\r\nRING\r\n", "\r\n+CREG: 1\r\n"}, false, true},
      {"split in two", {"AT#LOGIN\r\r\nPass", "word:\r\n"}, false, true},
      {"split at its line end", {"Username:\r", "\n"}, true, false},
      {"in pieces", {"Pa", "ss", "wo", "rd", ":", "\r", "\n"}, false, true},
      {"both in one read", {"Username:\r\nPassword:\r\n"}, true, false},
      {"the later one", {"Username:\r\n", "Password:\r\n"}, false, true},
      {"its line end not yet come", {"\r\nPassword:"}, false, true},
      {"a blank and no line end", {"\r\nUsername: "}, true, false},
      // The Text pane shows a line at its CR: a reply can follow before the LF.
      {"its CR come, its LF not yet", {"\r\nPassword:\r"}, false, true},
      {"answered before its line end came", {"\r\nPassword:", "take", "\r\n\r\nOK\r\n"}, false, false},
      {"answered between its CR and LF", {"\r\nPassword:\r", "take", "\n\r\nOK\r\n"}, false, false},
      {"the prompt's words inside a line", {"Password: none\r\n"}, false, false},
      {"answered", {"Password:\r\n", "take", "\r\nOK\r\n"}, false, false},
      {"answered, asked again", {"Password:\r\n", "take", "\r\nERROR\r\n\r\nPassword:\r\n"}, false, true},
  };
  for (const Case& c : cases) {
    LoginPromptWatch w;
    for (const char* r : c.reads) {
      if (std::string(r) == "take")
        w.Take();
      else
        w.Feed(r);
    }
    EXPECT_EQ(w.Pending().username, c.user) << c.what;
    EXPECT_EQ(w.Pending().password, c.pass) << c.what;
    const PromptState taken = w.Take();
    EXPECT_EQ(taken.username, c.user) << c.what;
    EXPECT_EQ(taken.password, c.pass) << c.what;
    EXPECT_FALSE(w.Pending().username || w.Pending().password) << c.what;
  }
}

// Modules end the prompt's line in their own ways: a blank or a tab
// before it, CR LF, an LF alone, a CR alone. Each form is found wherever
// the reads split it, once.
TEST(ReceivePrompts, EveryLineEndFormAtEverySplit) {
  struct Case {
    const char* what;
    std::string stream;
    bool user, pass;
  };
  const Case cases[] = {
      {"a blank before CR LF", "AT#LOGIN\r\r\nPassword: \r\n", false, true},
      {"an LF alone", "\r\nPassword:\n", false, true},
      {"blanks and a tab", "\r\nPassword:  \t \r\n\r\n+CREG: 1\r\n", false, true},
      {"a CR alone, a line after", "\rPassword:\r+CREG: 1\r", false, true},
      {"the user name, a blank and an LF", "\nUsername: \n", true, false},
  };
  for (const Case& c : cases) {
    for (size_t a = 0; a <= c.stream.size(); ++a) {
      for (size_t b = a; b <= c.stream.size(); ++b) {
        SCOPED_TRACE(std::string(c.what) + " split at " + std::to_string(a) + ", " + std::to_string(b));
        LoginPromptWatch w;
        w.Feed(c.stream.substr(0, a));
        w.Feed(c.stream.substr(a, b - a));
        w.Feed(c.stream.substr(b));
        const PromptState taken = w.Take();
        EXPECT_EQ(taken.username, c.user);
        EXPECT_EQ(taken.password, c.pass);
        // Answered: what follows asks nothing again.
        w.Feed("\r\nOK\r\n");
        EXPECT_FALSE(w.Pending().username || w.Pending().password);
      }
    }
    const PromptState whole = DetectPrompts(c.stream);
    EXPECT_EQ(whole.username, c.user) << c.what;
    EXPECT_EQ(whole.password, c.pass) << c.what;
  }
}

TEST(ReceivePause, CountsRaisesAndNeverGoesBelowZero) {
  RxPause p;
  p.Lower();  // a stray lower
  EXPECT_FALSE(p.IsRaised());
  p.Raise();
  p.Raise();
  p.Lower();
  EXPECT_TRUE(p.IsRaised());  // one user still holds it
  p.Lower();
  EXPECT_FALSE(p.IsRaised());
  p.Raise();
  p.Clear();  // Connect clears it
  EXPECT_EQ(p.Count(), 0);
}

struct Sink : IEchoSink {
  void ShowReceivedData(std::string_view b) override {
    std::lock_guard<std::mutex> lk(mu);
    shown.emplace_back(b);
  }
  std::vector<std::string> Shown() {
    std::lock_guard<std::mutex> lk(mu);
    return shown;
  }
  std::mutex mu;
  std::vector<std::string> shown;
};

// A loop on a test channel, moved pass by pass. The channel's waits and the
// loop's sleeps share the stepped clock, as they share the real one.
class ReceiveLoop : public ::testing::Test {
 protected:
  ReceiveLoop() : test(&clock) {
    channel = std::shared_ptr<CAtChannel>(std::move(test.channel));
    link = std::make_shared<AtChannelLink>(channel);
  }
  ~ReceiveLoop() override { clock.FreeRun(); }

  void Start() { rx.Post(ReceiveStartBlock{&sink, link, nullptr}); }
  // Lets the loop run one more pass and waits until it sleeps again.
  void Pass() {
    int n = clock.Entered();
    clock.Grant();
    ASSERT_TRUE(clock.WaitSleeping(n + 1));
  }

  StepClock clock;
  TestChannel test;
  std::shared_ptr<CAtChannel> channel;
  std::shared_ptr<AtChannelLink> link;
  Sink sink;
  ReceiveFlags flags;
  CThreadEx1 rx{flags, &clock};
};

// Bounded real-time wait for the loop's thread to have shown n blocks.
bool Shows(Sink& sink, size_t n) {
  return WaitUntil([&] { return sink.Shown().size() >= n; });
}

// The loop waits on the channel's receive event: bytes are read when they
// come, not at the end of a 200 ms pause. After a poll that read bytes the
// lock stays free for kStreamGapMs, for a window's exchange while a stream
// lasts; a stop raised meanwhile ends the loop when that short sleep ends.
TEST_F(ReceiveLoop, ReadsAsSoonAsBytesArriveAndLeavesTheLockFreeDuringAStream) {
  Start();
  ASSERT_TRUE(clock.WaitSleeping(1));  // the first wait for bytes
  test.dev().Receive("\r\nRING\r\n");
  ASSERT_TRUE(Shows(sink, 1));
  EXPECT_EQ(clock.NowMs(), 0u);  // the wait did not run out: it ended with the bytes
  ASSERT_TRUE(clock.WaitSleeping(2));  // the gap after a poll that read bytes
  test.dev().Receive("+CIEV: 2,1\r\n");
  ASSERT_TRUE(g_serialLock.try_lock());
  g_serialLock.unlock();
  EXPECT_EQ(sink.Shown().size(), 1u);
  clock.Grant();  // the gap ends: the bytes that came meanwhile are read at once
  ASSERT_TRUE(Shows(sink, 2));
  EXPECT_EQ(clock.NowMs(), CThreadEx1::kStreamGapMs);
  EXPECT_EQ(sink.Shown(), (std::vector<std::string>{"\r\nRING\r\n", "+CIEV: 2,1\r\n"}));
  ASSERT_TRUE(clock.WaitSleeping(3));
  rx.Stop();
  clock.Grant();
  ASSERT_TRUE(rx.WaitLoopLeft(5000));
  EXPECT_EQ(clock.NowMs(), 2 * CThreadEx1::kStreamGapMs);
}

// A paused loop is woken by the bytes of the window that paused it (they
// are the window's answer), takes no lock, leaves them and then sleeps
// instead of waking for each of them.
TEST_F(ReceiveLoop, PausedLoopSleepsThroughTheWindowsAnswer) {
  Start();
  ASSERT_TRUE(clock.WaitSleeping(1));
  flags.pause.Raise();
  const int attempts = rx.PollAttempts();
  test.dev().Receive("+CSQ: 17,99\r\n");
  ASSERT_TRUE(clock.WaitSleeping(2));  // woken, found the pause, sleeps
  test.dev().Receive("OK\r\n");
  Pass();
  EXPECT_EQ(rx.PollAttempts(), attempts);
  EXPECT_EQ(channel->RxAvailable(), 17);
  flags.pause.Lower();
  Pass();
  EXPECT_EQ(sink.Shown(), (std::vector<std::string>{"+CSQ: 17,99\r\nOK\r\n"}));
}

TEST_F(ReceiveLoop, ShowsExactlyTheBytesReadAndNotesPrompts) {
  Start();
  ASSERT_TRUE(clock.WaitSleeping(1));
  EXPECT_TRUE(sink.Shown().empty());
  test.dev().Receive("\r\nUsername:\r\n");
  Pass();
  test.dev().Receive(std::string_view("\0x\r\n", 4));  // a leading zero byte is shown too
  Pass();
  EXPECT_EQ(sink.Shown(),
            (std::vector<std::string>{"\r\nUsername:\r\n", std::string("\0x\r\n", 4)}));
  EXPECT_TRUE(rx.UsernamePrompt());  // pending until answered
  test.dev().Receive("Password:\r\n");
  Pass();
  EXPECT_TRUE(rx.PasswordPrompt());
  EXPECT_TRUE(rx.TakeLoginPrompt().password);
  EXPECT_FALSE(rx.PasswordPrompt());
  EXPECT_EQ(channel->RxAvailable(), 0);
}

// The channel's port went away: the loop tells once, after it has shown
// the last bytes the port gave, and leaves, so that Disconnect need not
// wait out a pass on the user-interface thread (the soak saw the window
// frozen for a second after every unplug, seed 101); it tells nothing while
// all is well.
TEST_F(ReceiveLoop, LostPortIsToldOnceAfterTheLastBytes) {
  struct Loss : IPortLossSink {
    explicit Loss(Sink& s) : sink(s) {}
    void PortLost() override { shownWhenTold.push_back(sink.Shown().size()); }
    Sink& sink;
    std::vector<size_t> shownWhenTold;  // written on the loop's thread only
  } loss{sink};
  rx.Post(ReceiveStartBlock{&sink, link, nullptr, &loss});
  ASSERT_TRUE(clock.WaitSleeping(1));
  test.dev().Receive("OK\r\n");
  Pass();
  test.dev().Receive("last\r\n");
  test.dev().LosePort("the device hung up");
  EXPECT_TRUE(rx.LoopRunning());
  clock.Grant();
  ASSERT_TRUE(rx.WaitLoopLeft(5000));  // left without being stopped
  EXPECT_EQ(sink.Shown(), (std::vector<std::string>{"OK\r\n", "last\r\n"}));
  EXPECT_EQ(loss.shownWhenTold, (std::vector<size_t>{2}));
}

// The port's last bytes and its loss can land between the loop's read and
// its question whether the port went; asked first, the read after it shows
// them (once the loop left at the loss, they were never shown or logged).
TEST_F(ReceiveLoop, BytesThatCameWithTheLossAreShown) {
  struct LastWords : FakeLink {
    bool PortLost(std::string*) override {
      if (!gone) {
        gone = true;
        Arrive("last\r\n");  // committed by the device as it marks the loss
      }
      return true;
    }
    bool gone = false;
  };
  rx.Post(ReceiveStartBlock{&sink, std::make_shared<LastWords>(), nullptr, nullptr});
  ASSERT_TRUE(rx.WaitLoopLeft(5000));
  EXPECT_EQ(sink.Shown(), (std::vector<std::string>{"last\r\n"}));
}

TEST_F(ReceiveLoop, PauseSkipsPollsAndTheBytesWait) {
  Start();
  ASSERT_TRUE(clock.WaitSleeping(1));
  flags.pause.Raise();
  flags.pause.Raise();
  test.dev().Receive("+CREG: 1\r\n");
  int attempts = rx.PollAttempts();
  Pass();
  Pass();
  flags.pause.Lower();
  Pass();
  EXPECT_EQ(rx.PollAttempts(), attempts);  // no lock taken while paused
  EXPECT_TRUE(sink.Shown().empty());
  EXPECT_EQ(channel->RxAvailable(), 10);
  flags.pause.Lower();
  Pass();
  EXPECT_EQ(sink.Shown(), (std::vector<std::string>{"+CREG: 1\r\n"}));
}

TEST_F(ReceiveLoop, LockIsFreeBetweenPolls) {
  Start();
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(clock.WaitSleeping(i + 1));
    std::thread other([] {
      ASSERT_TRUE(g_serialLock.try_lock());
      g_serialLock.unlock();
    });
    other.join();
    clock.Grant();
  }
}

TEST_F(ReceiveLoop, StopSetWhileTheLockIsHeldLeavesWithoutTouchingTheChannel) {
  Start();
  ASSERT_TRUE(clock.WaitSleeping(1));
  int attempts = rx.PollAttempts();
  g_serialLock.lock();
  test.dev().Receive("late\r\n");  // wakes the loop, which goes for the lock and waits there
  ASSERT_TRUE(WaitUntil([&] { return rx.PollAttempts() > attempts; }));
  flags.stop = true;
  g_serialLock.unlock();
  ASSERT_TRUE(rx.WaitLoopLeft(5000));
  EXPECT_EQ(channel->RxAvailable(), 6);
  EXPECT_TRUE(sink.Shown().empty());
}

TEST_F(ReceiveLoop, StopWhilePausedLeavesWithoutTheLock) {
  Start();
  ASSERT_TRUE(clock.WaitSleeping(1));
  flags.pause.Raise();
  Pass();
  int attempts = rx.PollAttempts();
  g_serialLock.lock();  // a paused loop must not need it to leave
  rx.Stop();
  clock.Grant();
  bool left = rx.WaitLoopLeft(5000);
  g_serialLock.unlock();
  EXPECT_TRUE(left);
  EXPECT_EQ(rx.PollAttempts(), attempts);
}

TEST_F(ReceiveLoop, SecondStartWaitsForTheFirstLoop) {
  TestChannel second(&clock);
  auto secondChannel = std::shared_ptr<CAtChannel>(std::move(second.channel));
  Start();
  ASSERT_TRUE(clock.WaitSleeping(1));
  rx.Post(ReceiveStartBlock{&sink, std::make_shared<AtChannelLink>(secondChannel), nullptr});
  second.dev().Receive("second\r\n");
  Pass();
  Pass();
  EXPECT_EQ(rx.LoopsRun(), 1);
  EXPECT_EQ(secondChannel->RxAvailable(), 8);  // untouched while the first runs
  flags.stop = true;
  clock.Grant();
  ASSERT_TRUE(rx.WaitLoopLeft(5000));
  EXPECT_EQ(rx.LoopsRun(), 2);  // taken only after the first had left
}

TEST_F(ReceiveLoop, StopEndsALoopAndTheNextStartRunsAgain) {
  Start();
  ASSERT_TRUE(clock.WaitSleeping(1));
  rx.Stop();
  clock.Grant();
  ASSERT_TRUE(rx.WaitLoopLeft(5000));
  EXPECT_EQ(clock.NowMs(), CThreadEx1::kPollMs);  // a wait without bytes runs its bound
  EXPECT_EQ(link.use_count(), 1);  // the loop let go of the channel
  flags.stop = false;              // Connect clears it
  int n = clock.Entered();
  Start();
  ASSERT_TRUE(clock.WaitSleeping(n + 1));
  test.dev().Receive("again\r\n");
  Pass();
  EXPECT_EQ(sink.Shown(), (std::vector<std::string>{"again\r\n"}));
}

TEST(ReceiveLineWait, StopEndsAModemLineWaitWithinOneStep) {
  StepClock clock;
  ReceiveFlags flags;
  flags.dtrLowHighAfterReboot = true;
  auto link = std::make_shared<FakeLink>();
  link->cts = {1};  // never falls
  std::atomic<bool> setting{true};
  TerminalLineCycle lines(setting, &clock);
  lines.ctsDropSeen = true;
  {
    CThreadEx1 rx(flags, &clock);
    rx.Post(ReceiveStartBlock{nullptr, link, &lines});
    ASSERT_TRUE(clock.WaitSleeping(1));
    clock.Grant(4);
    ASSERT_TRUE(clock.WaitSleeping(5));  // inside the wait's fifth 100 ms step
    int before = clock.Entered();
    rx.Stop();
    clock.Grant();  // lets the current step end
    ASSERT_TRUE(rx.WaitLoopLeft(5000));
    EXPECT_EQ(clock.Entered(), before);  // no further step after the abort
    EXPECT_FALSE(lines.wait.AbortRaised());  // consumed by the wait
    clock.FreeRun();
  }
  EXPECT_TRUE(link->lineCalls.empty());
}

TEST(ReceiveLineWait, ShutDownDuringAWaitJoins) {
  StepClock clock;
  ReceiveFlags flags;
  flags.dtrLowHighAfterReboot = true;
  auto link = std::make_shared<FakeLink>();
  link->cts = {1};
  std::atomic<bool> setting{true};
  TerminalLineCycle lines(setting, &clock);
  lines.ctsDropSeen = true;
  auto rx = std::make_unique<CThreadEx1>(flags, &clock);
  rx->Post(ReceiveStartBlock{nullptr, link, &lines});
  ASSERT_TRUE(clock.WaitSleeping(1));
  clock.Grant(2);
  ASSERT_TRUE(clock.WaitSleeping(3));
  int before = clock.Entered();
  std::thread grant([&] {
    // Once the shut-down has asked the wait to end, let its step finish.
    WaitUntil([&] { return lines.wait.AbortRaised(); });
    clock.Grant();
  });
  rx.reset();  // stops, aborts the wait, joins
  grant.join();
  EXPECT_EQ(clock.Entered(), before);
}

// The wait itself, over a scripted link.

TEST(LineCycleWait, PulsesDtrRightAfterTheFirstHighReading) {
  FakeLink link;
  link.cts = {1, 1, 0, 0, -1, 0, 1};  // a failed read counts as no change
  FakeClock clock;
  ModemLineCycleWait w(&clock);
  uint64_t start = clock.NowMs();
  EXPECT_EQ(w.Wait(true, &link), ModemLineCycleWait::Result::Pulsed);
  EXPECT_EQ(link.lineCalls, (std::vector<std::string>{"DTR0", "DTR1"}));
  EXPECT_EQ(link.ctsReads, 7u);
  EXPECT_EQ(clock.NowMs() - start, 500u);  // no pause after the last reading
}

TEST(LineCycleWait, PhaseTimeOutsAndNothingToDo) {
  {
    FakeLink link;
    link.cts = {1};
    FakeClock clock;
    ModemLineCycleWait w(&clock);
    uint64_t start = clock.NowMs();
    EXPECT_EQ(w.Wait(true, &link), ModemLineCycleWait::Result::NoFall);
    EXPECT_EQ(link.ctsReads, 1200u);
    EXPECT_EQ(clock.NowMs() - start, 120000u);
    EXPECT_TRUE(link.lineCalls.empty());
  }
  {
    FakeLink link;
    link.cts = {0};
    FakeClock clock;
    ModemLineCycleWait w(&clock);
    EXPECT_EQ(w.Wait(true, &link), ModemLineCycleWait::Result::NoRise);
    EXPECT_EQ(link.ctsReads, 1201u);
  }
  FakeLink closed;
  closed.open = false;
  ModemLineCycleWait w;
  EXPECT_EQ(w.Wait(true, &closed), ModemLineCycleWait::Result::NotRun);
  EXPECT_EQ(w.Wait(true, nullptr), ModemLineCycleWait::Result::NotRun);
  FakeLink open;
  EXPECT_EQ(w.Wait(false, &open), ModemLineCycleWait::Result::NotRun);
  EXPECT_EQ(open.ctsReads, 0u);
}

TEST(LineCycleWait, AbortEndsTheWaitAtItsNextPollAndIsConsumed) {
  FakeLink link;
  link.cts = {1};
  FakeClock clock;
  ModemLineCycleWait w(&clock);
  link.onCtsRead = [&] {
    if (link.ctsReads == 3) w.RaiseAbort();
  };
  uint64_t start = clock.NowMs();
  EXPECT_EQ(w.Wait(true, &link), ModemLineCycleWait::Result::Aborted);
  EXPECT_EQ(clock.NowMs() - start, 400u);  // within one 100 ms step of the request
  EXPECT_FALSE(w.AbortRaised());
}

}  // namespace

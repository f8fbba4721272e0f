#include "Disconnect.h"

#include <gtest/gtest.h>

#include "FakeClock.h"
#include "FakeHosts.h"
#include "FakeLink.h"
#include "StepClock.h"
#include "WaitUntil.h"

namespace {

TEST(Storages, FirstQuotedCapitalName) {
  struct Case {
    const char* answer;
    const char* name;
  };
  const Case cases[] = {
      {"AT+CPBS?\r\r\n+CPBS: \"SM\",10,250\r\n\r\nOK\r\n", "\"SM\""},
      {"AT+CPMS?\r\r\n+CPMS: \"ME\",3,50,\"SM\",0,30\r\n\r\nOK\r\n", "\"ME\""},
      {"+CPBS: \"sm\",\"FD\"", "\"FD\""},   // capitals only
      {"+CPBS: \"S1\",\"ON\"", "\"ON\""},
      {"+CPBS: \"\",\"SM\"", "\"\""},       // none between the quotes matches too
      {"+CPBS: SM", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FirstQuotedStorage(c.answer), c.name) << c.answer;
}

ModuleScript StorageModule() {
  ModuleScript m;
  m.answers = {{"AT+CPBS?", "+CPBS: \"SM\",10,250"},
               {"AT+CPMS?", "+CPMS: \"ME\",3,50,\"ME\",3,50"},
               {"AT+CPBS=\"SM\"", ""},
               {"AT+CPMS=\"ME\"", ""}};
  return m;
}

// A module set to numeric result codes (ATV0) ends each answer with "0\r".
TEST(Storages, NumericResultCodesSaveAndRestoreWithoutWaiting) {
  FakeLink link;
  ModuleScript m = StorageModule();
  m.numeric = true;
  link.responder = [m](const std::string& w) { return m(w); };
  SavedStorages saved;
  EXPECT_EQ(SaveInitialStorages(&link, saved), 0);
  EXPECT_EQ(saved.phonebook, "\"SM\"");
  EXPECT_EQ(saved.messages, "\"ME\"");
  EXPECT_EQ(RestoreStorages(&link, saved), 0);
  EXPECT_LT(link.now, 1000u);
}

TEST(Storages, SaveInitialStoragesResults) {
  struct Case {
    const char* name;
    const char* changeCmd;
    const char* raw;  // null: silent
    int result;
    const char* pb;
    const char* msg;
    uint64_t maxMs = 1000;  // how long both queries may take
  };
  // Each storage is recorded on its own; an error result ends its wait at
  // once (it ran out the 4 s before, and AT+CPMS? was not asked).
  const Case cases[] = {
      {"both", nullptr, nullptr, 0, "\"SM\"", "\"ME\""},
      {"no OK to CPBS?", "AT+CPBS?", nullptr, -3, "", "\"ME\"", 5000},
      {"ERROR to CPBS?", "AT+CPBS?", "\r\nERROR\r\n", -3, "", "\"ME\""},
      {"CME ERROR to CPBS?", "AT+CPBS?", "\r\n+CME ERROR: 3\r\n", -3, "", "\"ME\""},
      {"verbose CME ERROR to CPBS?", "AT+CPBS?", "\r\n+CME ERROR: operation not allowed\r\n", -3, "",
       "\"ME\""},
      {"no storage in CPBS?", "AT+CPBS?", "\r\n+CPBS: sm\r\n\r\nOK\r\n", -4, "", "\"ME\""},
      {"no OK to CPMS?", "AT+CPMS?", nullptr, -5, "\"SM\"", "", 5000},
      {"ERROR to CPMS?", "AT+CPMS?", "\r\nERROR\r\n", -5, "\"SM\"", ""},
      {"CMS ERROR to CPMS?", "AT+CPMS?", "\r\n+CMS ERROR: 302\r\n", -5, "\"SM\"", ""},
      {"no storage in CPMS?", "AT+CPMS?", "\r\nOK\r\n", -6, "\"SM\"", ""},
      // An unsolicited line names a storage before the answer does.
      {"message indication before CPBS?", "AT+CPBS?",
       "\r\n+CMTI: \"ME\",3\r\n\r\n+CPBS: \"SM\",10,250\r\n\r\nOK\r\n", 0, "\"SM\"", "\"ME\""},
      {"message indication before CPMS?", "AT+CPMS?",
       "\r\n+CMTI: \"SM\",4\r\n\r\n+CPMS: \"ME\",3,50,\"ME\",3,50\r\n\r\nOK\r\n", 0, "\"SM\"", "\"ME\""},
  };
  for (const Case& c : cases) {
    FakeLink link;
    ModuleScript m = StorageModule();
    if (c.changeCmd) {
      if (c.raw)
        m.raw[c.changeCmd] = c.raw;
      else
        m.silent.insert(c.changeCmd);
    }
    link.responder = [m](const std::string& w) { return m(w); };
    SavedStorages saved;
    EXPECT_EQ(SaveInitialStorages(&link, saved), c.result) << c.name;
    EXPECT_EQ(saved.phonebook, c.pb) << c.name;
    EXPECT_EQ(saved.messages, c.msg) << c.name;
    EXPECT_LT(link.now, c.maxMs) << c.name;
  }
  // Numeric result codes: the line "4" is the error.
  {
    FakeLink link;
    ModuleScript m = StorageModule();
    m.numeric = true;
    m.raw["AT+CPBS?"] = "4\r";
    link.responder = [m](const std::string& w) { return m(w); };
    SavedStorages saved;
    EXPECT_EQ(SaveInitialStorages(&link, saved), -3);
    EXPECT_EQ(saved.messages, "\"ME\"");
    EXPECT_LT(link.now, 1000u);
  }
  SavedStorages saved;
  EXPECT_EQ(SaveInitialStorages(nullptr, saved), -1);
}

// The phonebook's storage held past its wait arrives ahead of the echo of
// AT+CPMS?: it is neither that answer nor its OK, so the message storage
// recorded is the module's own. A message indication naming "SM" ahead of
// the echo is passed over too. At every cut, the answer 150 ms after its echo.
TEST(Storages, ALateAnswerAheadOfTheEchoIsNotTheMessageStorageAtEveryCut) {
  const std::string echo = "AT+CPMS?\r";
  const std::string answer = "\r\n+CPMS: \"ME\",3,50,\"ME\",3,50\r\n\r\nOK\r\n";
  const struct {
    const char* why;
    std::string ahead;
  } cases[] = {
      {"the phonebook's late answer", "\r\n+CPBS: \"SM\",10,250\r\n\r\nOK\r\n" + echo},
      {"its late refusal", "\r\n+CME ERROR: 14\r\n" + echo},
      {"a message indication", "\r\n+CMTI: \"SM\",3\r\n" + echo},
  };
  // AT+CPBS? is held past its wait: its echo alone comes.
  const auto heldPhonebook = [](const std::string& w) { return std::vector<Chunk>{{5, w}}; };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    ForEveryCut(echo, c.ahead, answer, [&](const FakeLink::Responder& module) {
      FakeLink link;
      link.responder = module;
      SavedStorages saved;
      EXPECT_EQ(SaveInitialStorages(&link, saved), -3);
      EXPECT_EQ(saved.phonebook, "");
      EXPECT_EQ(saved.messages, "\"ME\"");
    }, heldPhonebook);
  }
}

TEST(Storages, RestoreResultsAndCommands) {
  struct Case {
    const char* name;
    SavedStorages saved;
    const char* silentCmd;
    int result;
    std::vector<std::string> sent;
    uint64_t elapsed;
  };
  const Case cases[] = {
      {"nothing saved", {"", ""}, nullptr, 1, {}, 0},
      // Whichever was recorded goes back.
      {"messages only", {"", "\"ME\""}, nullptr, 0, {"AT+CPMS=\"ME\""}, 5},
      {"phonebook only", {"\"SM\"", ""}, nullptr, 0, {"AT+CPBS=\"SM\""}, 5},
      {"both", {"\"SM\"", "\"ME\""}, nullptr, 0, {"AT+CPBS=\"SM\"", "AT+CPMS=\"ME\""}, 10},
      {"phonebook unanswered", {"\"SM\"", "\"ME\""}, "AT+CPBS=\"SM\"", -3,
       {"AT+CPBS=\"SM\"", "AT+CPMS=\"ME\""}, 4005},
      {"messages unanswered", {"\"SM\"", "\"ME\""}, "AT+CPMS=\"ME\"", -4,
       {"AT+CPBS=\"SM\"", "AT+CPMS=\"ME\""}, 4005},
  };
  for (const Case& c : cases) {
    FakeLink link;
    ModuleScript m = StorageModule();
    if (c.silentCmd) m.silent.insert(c.silentCmd);
    link.responder = [m](const std::string& w) { return m(w); };
    link.Arrive("stale OK\r\n");  // an old answer must not count
    EXPECT_EQ(RestoreStorages(&link, c.saved), c.result) << c.name;
    EXPECT_EQ(Commands(link), c.sent) << c.name;
    EXPECT_EQ(link.now, c.elapsed) << c.name;
  }
  FakeLink closed;
  closed.open = false;
  EXPECT_EQ(RestoreStorages(&closed, {"\"SM\"", "\"ME\""}), -2);
  EXPECT_EQ(RestoreStorages(nullptr, {"\"SM\"", "\"ME\""}), -1);
}

struct DisconnectRun {
  DisconnectRun() { loopLink->cts = {1}; }
  ~DisconnectRun() { loopClock.FreeRun(); }

  DisconnectResult Go(std::shared_ptr<IAtLink> link, const SavedStorages& saved) {
    DisconnectContext ctx{host, rx, &clock};
    return RunDisconnect(ctx, state, std::move(link), saved);
  }

  FakeDisconnectHost host;
  FakeClock clock;
  StepClock loopClock;
  ReceiveFlags flags;
  CThreadEx1 rx{flags, &loopClock};
  std::shared_ptr<FakeLink> loopLink = std::make_shared<FakeLink>();
  ConnectState state;
};

TEST(Disconnect, StopsTheLoopRestoresAndReleasesTheChannelInThatOrder) {
  DisconnectRun d;
  d.state.connected = true;
  d.rx.Post(ReceiveStartBlock{nullptr, d.loopLink, nullptr});
  ASSERT_TRUE(d.loopClock.WaitSleeping(1));
  std::weak_ptr<FakeLink> loopWeak = d.loopLink;
  d.loopLink.reset();  // the loop holds the only reference now

  auto link = std::make_shared<FakeLink>();
  ModuleScript m = StorageModule();
  bool loopRanDuringRestore = false;
  link->responder = [&, m](const std::string& w) {
    loopRanDuringRestore |= d.rx.LoopRunning();
    d.host.events.push_back("write " + w.substr(0, w.size() - 1));
    return m(w);
  };
  std::weak_ptr<FakeLink> weak = link;
  uint64_t start = d.clock.NowMs();
  std::thread grant([&] {
    WaitUntil([&] { return d.flags.stop.load(); });
    d.loopClock.Grant();
  });
  DisconnectResult r = d.Go(std::move(link), {"\"SM\"", "\"ME\""});
  grant.join();
  EXPECT_TRUE(r.ran);
  EXPECT_TRUE(r.loopLeft);
  EXPECT_EQ(r.restore, 0);
  EXPECT_FALSE(loopRanDuringRestore);
  EXPECT_GE(d.clock.NowMs() - start, 1000u);
  EXPECT_TRUE(d.flags.stop);
  EXPECT_FALSE(d.state.connected);
  EXPECT_TRUE(weak.expired());
  EXPECT_TRUE(loopWeak.expired());
  EXPECT_EQ(d.host.events,
            (std::vector<std::string>{"abort+", "busy", "end users", "write AT+CPBS=\"SM\"",
                                      "write AT+CPMS=\"ME\"", "drop", "disconnected"}));
}

TEST(Disconnect, RightAfterConnectTheQueuedLoopNeverRuns) {
  DisconnectRun d;
  d.state.connected = true;
  d.loopClock.FreeRun();
  // Posted and stopped at once: whichever comes first, the loop ends.
  d.rx.Post(ReceiveStartBlock{nullptr, d.loopLink, nullptr});
  DisconnectResult r = d.Go(std::make_shared<FakeLink>(), {});
  EXPECT_TRUE(r.loopLeft);
  EXPECT_EQ(r.restore, 1);
  EXPECT_FALSE(d.rx.LoopRunning());
  EXPECT_EQ(d.loopLink.use_count(), 1);
}

TEST(Disconnect, OnAClosedConnectionOnlyRaisesTheLineWaitAbort) {
  DisconnectRun d;
  auto link = std::make_shared<FakeLink>();
  DisconnectResult r = d.Go(link, {"\"SM\"", "\"ME\""});
  EXPECT_FALSE(r.ran);
  EXPECT_EQ(d.host.events, (std::vector<std::string>{"abort+"}));
  EXPECT_TRUE(link->written.empty());
  EXPECT_FALSE(d.flags.stop);
}

TEST(Disconnect, RestingLabels) {
  EXPECT_STREQ(RestingLabel(IdentityField::First), "IMEI:");
  EXPECT_STREQ(RestingLabel(IdentityField::Manufacturer), "Manufacturer:");
  EXPECT_STREQ(RestingLabel(IdentityField::Model), "Model:");
  EXPECT_STREQ(RestingLabel(IdentityField::Firmware), "Fw Release:");
}

TEST(ConnectCycle, ConnectDisconnectAndConnectAgain) {
  FakeHost host;
  FakeDisconnectHost dhost;
  ReceiveFlags flags;
  StepClock loopClock;
  loopClock.FreeRun();
  FakeClock clock;
  CThreadEx1 rx(flags, &loopClock);
  ConnectState state;
  ConnectSettings settings;
  settings.comPort = "/dev/pts/3";
  ModuleScript m;
  m.answers = {{"ATE1", ""}, {"AT+CGSN", "356938035643809"}, {"AT+CGMI", "Zarel"}};
  SavedStorages saved;
  for (int round = 0; round < 2; ++round) {
    host.link = std::make_shared<FakeLink>();
    host.link->responder = [m](const std::string& w) { return m(w); };
    ConnectContext cctx{host, flags, rx, nullptr, nullptr};
    ASSERT_TRUE(RunConnect(cctx, settings, state)) << round;
    EXPECT_EQ(host.shown[0], "IMEI:356938035643809");
    // Let the loop poll once before disconnecting.
    int polls = rx.PollAttempts();
    EXPECT_TRUE(WaitUntil([&] { return rx.PollAttempts() > polls; }));
    std::shared_ptr<IAtLink> link = host.link;
    host.link.reset();
    DisconnectContext dctx{dhost, rx, &clock};
    DisconnectResult r = RunDisconnect(dctx, state, std::move(link), saved);
    EXPECT_TRUE(r.ran);
    EXPECT_TRUE(r.loopLeft);
    EXPECT_FALSE(state.connected);
  }
  EXPECT_EQ(rx.LoopsRun(), 2);
}

}  // namespace

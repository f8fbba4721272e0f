// The consumption exchanges over a scripted module: the final-result wait,
// the feature probe, the whole settings read and the saves, with the
// session's guard and messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConsumeExchange.h"
#include "ConsumeModule.h"
#include "FakeClock.h"
#include "FakeLink.h"
#include "FakeSession.h"

namespace {

// A module that answers cmd with pieces at the given delays after it.
FakeLink::Responder Pieces(std::string cmd, std::vector<Chunk> pieces) {
  // Both arguments are captured by value because the responder is called after this function has
  // returned. A command other than cmd gets no pieces, which the link plays as silence.
  return [cmd, pieces](const std::string& written) -> std::vector<Chunk> {
    if (written != cmd) return {};
    return pieces;
  };
}

// A result counts only as a complete line ended by CR LF. The words OK and ERROR inside a quoted
// text or an echo must not end the wait, and an OK whose line end never comes runs into the
// timeout.
TEST(ConsumeExchange, TheAnswerEndsOnlyAtItsFinalResultLine) {
  const std::string cmd = "AT#EVMONI?\r";
  struct Case {
    const char* why;
    std::string command;
    std::vector<Chunk> pieces;
    AtResult result;
  };
  const std::string echo = cmd;
  // In the split case the line is complete only when the LF arrives at 100 ms, so the search has
  // to cover what was collected before and not just the latest piece.
  const std::vector<Case> cases = {
      {"OK and ERROR inside entries",
       cmd,
       {{5, echo + "\r\n#EVMONI: \"CONSUME1\",1,\"AT+CMGF=1;#CMGS=1,\"OK\"\"\r\n"},
        {40, "#EVMONI: \"CONSUME2\",1,\"AT#SGACT=1,1;#SSENDLINE=\"ERROR\"\"\r\n"},
        {90, "\r\nOK\r\n"}},
       AtResult::kOk},
      {"ERROR in the echo",
       "AT#EVMONI=\"CONSUME1\",1,0,\"AT#SGACT=1,1;#SSENDLINE=\\22ERROR\\22\"\r",
       {{5, "AT#EVMONI=\"CONSUME1\",1,0,\"AT#SGACT=1,1;#SSENDLINE=\\22ERROR\\22\"\r"},
        {30, "\r\nOK\r\n"}},
       AtResult::kOk},
      {"a result line split over two reads", cmd, {{5, echo + "\r\nOK\r"}, {100, "\n"}}, AtResult::kOk},
      {"ERROR", cmd, {{5, echo + "\r\nERROR\r\n"}}, AtResult::kError},
      {"+CME ERROR", cmd, {{5, echo + "\r\n+CME ERROR: 50\r\n"}}, AtResult::kError},
      {"+CMS ERROR", cmd, {{5, echo + "\r\n+CMS ERROR: 500\r\n"}}, AtResult::kError},
      {"the echo alone", cmd, {{5, echo}}, AtResult::kNoAnswer},
      {"an OK that is no line of its own", cmd, {{5, echo + "\r\nOK"}}, AtResult::kNoAnswer},
      {"nothing", cmd, {}, AtResult::kNoAnswer},
  };
  for (const Case& c : cases) {
    // A new link for each case starts the fake time at 0, so link.now below is the time the
    // exchange took.
    FakeLink link;
    RecordingSink terminal;
    link.responder = Pieces(c.command, c.pieces);
    const AtAnswer a = Exchange(link, &terminal, c.command, 3000);
    EXPECT_EQ(a.result, c.result) << c.why;
    std::string all;
    for (const Chunk& p : c.pieces) all += p.bytes;
    if (c.result != AtResult::kNoAnswer) {
      // The text is the raw answer, with the echo and the result line still in it.
      EXPECT_EQ(a.text, all) << c.why;
      EXPECT_LT(link.now, 3000u) << c.why;
    } else {
      // Without a result line the whole timeout is used up, neither cut short by the echo nor
      // extended by it.
      EXPECT_EQ(link.now, 3000u) << c.why;
    }
    // Every byte read is in the terminal.
    EXPECT_EQ(terminal.all, a.text) << c.why;
    // Exchange sends once; sending again after silence is left to its caller, as the probe does.
    EXPECT_EQ(link.written, std::vector<std::string>{c.command}) << c.why;
  }
}

TEST(ConsumeExchange, StaleBytesGoToTheTerminalAndAreNotTheAnswer) {
  FakeLink link;
  RecordingSink terminal;
  // These bytes are waiting before the command is written. They hold a complete OK line, so taking
  // them for the answer would give kOk.
  link.rx = "AT+CSQ\r\r\n+CSQ: 17,99\r\n\r\nOK\r\n";  // left over from the terminal
  // The module only echoes, which leaves the stale OK as the only one in the stream.
  link.responder = Pieces("AT#ENACONSUME?\r", {{5, "AT#ENACONSUME?\r"}});
  const AtAnswer a = Exchange(link, &terminal, "AT#ENACONSUME?\r", 3000);
  EXPECT_EQ(a.result, AtResult::kNoAnswer);
  EXPECT_EQ(a.text, "AT#ENACONSUME?\r");
  EXPECT_EQ(terminal.all, "AT+CSQ\r\r\n+CSQ: 17,99\r\n\r\nOK\r\nAT#ENACONSUME?\r");
  EXPECT_EQ(link.flushes, 1);
  EXPECT_EQ(link.txFlushes, 1);
}

TEST(ConsumeExchange, LongAnswerIsReadWhole) {
  std::string lines;
  // Grows the answer past 5000 bytes, so with the read cap of 700 below it takes at least eight
  // reads.
  for (int i = 0; lines.size() < 5000; ++i)
    lines += "#EVMONI: \"GPIO" + std::to_string(i) + "\",0,\"AT#SGACT=1,1;#SSENDLINE=\"x\"\"\r\n";
  FakeLink link;
  link.readCap = 700;  // reads that return less than is there
  link.responder = Pieces("AT#EVMONI?\r", {{5, "AT#EVMONI?\r\r\n" + lines}, {20, "\r\nOK\r\n"}});
  // The terminal may be null; the answer is still collected and returned.
  const AtAnswer a = Exchange(link, nullptr, "AT#EVMONI?\r", 3500);
  EXPECT_EQ(a.result, AtResult::kOk);
  EXPECT_EQ(a.text, "AT#EVMONI?\r\r\n" + lines + "\r\nOK\r\n");
}

// A read takes the answer after its own echo: a late answer ahead of it
// (the terminal's loop, the probe's first AT#ENACONSUME? answered late)
// neither ends the read nor is parsed; an unsolicited line is passed over.
// At every cut, the answer 150 ms after the echo; every byte reaches the
// terminal.
TEST(ConsumeExchange, ReadsTheAnswerAfterItsOwnEchoAtEveryCut) {
  const std::string echo = "AT#ENACONSUME?\r";
  const std::string answer = "\r\n#ENACONSUME: 2,1,12\r\n\r\nOK\r\n";
  // Each of these ends with the command's own echo, after which the real answer follows. The
  // second is the hardest: it is a well-formed answer to the same command, and parsing it would
  // give 0,0,0 instead of 2,1,12.
  const std::string aheads[] = {
      "\r\n+CREG: 0,1\r\n\r\nOK\r\n" + echo,
      "\r\n#ENACONSUME: 0,0,0\r\n\r\nOK\r\n" + echo,
      "\r\nRING\r\n" + echo,
  };
  for (const std::string& ahead : aheads) {
    ForEveryCut(echo, ahead, answer, [&](const FakeLink::Responder& module) {
      // The link is new for every cut, so no bytes or time carry over from the cut before.
      FakeLink link;
      link.responder = module;
      RecordingSink terminal;
      EnaConsumeValues v;
      EXPECT_EQ(ReadEnaConsume(link, &terminal, v), 1);
      EXPECT_EQ(v, (EnaConsumeValues{2, 1, 12, "12"}));
      // The skipped bytes must show up too, in the order they came.
      EXPECT_EQ(terminal.all, ahead + answer);
    });
  }
}

TEST(ConsumeExchange, ClosedLinkSendsNothing) {
  FakeLink link;
  link.open = false;
  // A closed link has its own result, so callers can tell it from a module that stays silent.
  EXPECT_EQ(Exchange(link, nullptr, "AT#ENACONSUME?\r", 3000).result, AtResult::kNotOpen);
  EXPECT_TRUE(link.written.empty());
}

// The answer to AT#ENACONSUME? alone decides presence. A refusal settles it at once, while silence
// earns one more sending. AT#IPCONSUMECFG? is asked only when the feature is present, and both its
// refusal and its silence mean no TCP alert.
TEST(ProbeConsume, FeaturePresenceAndTcpAlert) {
  struct Case {
    const char* why;
    std::vector<const char*> enaAnswers;  // per sending: "OK", "ERROR", "+CME", or "" silent
    const char* ipAnswer;
    int present;
    bool ipConsume;
    std::vector<std::string> commands;
  };
  const std::vector<Case> cases = {
      {"both known", {"OK"}, "OK", 1, true, {"AT#ENACONSUME?", "AT#IPCONSUMECFG?"}},
      {"no TCP alert", {"OK"}, "ERROR", 1, false, {"AT#ENACONSUME?", "AT#IPCONSUMECFG?"}},
      {"TCP alert silent", {"OK"}, "", 1, false, {"AT#ENACONSUME?", "AT#IPCONSUMECFG?"}},
      {"refused", {"ERROR"}, "OK", 0, false, {"AT#ENACONSUME?"}},
      {"refused, +CME form", {"+CME"}, "OK", 0, false, {"AT#ENACONSUME?"}},
      {"second sending answered",
       {"", "OK"},
       "OK",
       1,
       true,
       {"AT#ENACONSUME?", "AT#ENACONSUME?", "AT#IPCONSUMECFG?"}},
      {"second sending refused", {"", "ERROR"}, "OK", 0, false, {"AT#ENACONSUME?", "AT#ENACONSUME?"}},
      {"silent twice", {"", ""}, "OK", 0, false, {"AT#ENACONSUME?", "AT#ENACONSUME?"}},
  };
  // The information line is a dummy, as the probe goes by the final result and not by what the
  // line says.
  auto result = [](std::string a) -> std::string {
    if (a == "OK") return "\r\n#X: 0\r\n\r\nOK\r\n";
    if (a == "ERROR") return "\r\nERROR\r\n";
    if (a == "+CME") return "\r\n+CME ERROR: 4\r\n";
    return "";
  };
  for (const Case& c : cases) {
    FakeLink link;
    size_t enaSent = 0;
    std::vector<uint64_t> sentAt;
    link.responder = [&](const std::string& w) -> std::vector<Chunk> {
      sentAt.push_back(link.now);
      // The list has one entry per expected sending. One sending too many makes at() throw, which
      // fails the test instead of reading past the end.
      std::string a = w == "AT#ENACONSUME?\r" ? c.enaAnswers.at(enaSent++) : c.ipAnswer;
      std::string r = result(a);
      // A silent module still echoes, so the probe has to treat a bare echo as no answer.
      return r.empty() ? std::vector<Chunk>{{5, w}} : std::vector<Chunk>{{5, w + r}};
    };
    const ProbeOutcome p = ProbeConsume(link, nullptr);
    EXPECT_EQ(p.present, c.present) << c.why;
    EXPECT_EQ(p.ipConsume, c.ipConsume) << c.why;
    EXPECT_EQ(Commands(link), c.commands) << c.why;
    // The second sending 50 ms after the first went unanswered for 3000 ms,
    // and given 2000 ms.
    if (c.enaAnswers.size() == 2) {
      EXPECT_EQ(sentAt[1] - sentAt[0], 3050u) << c.why;
      // Only when the second sending stays silent is it the last thing the probe does, so only
      // then does the time up to the end equal its timeout. In the other cases the TCP query may
      // follow.
      if (c.present == 0 && std::string(c.enaAnswers[1]).empty()) {
        EXPECT_EQ(link.now - sentAt[1], 2000u) << c.why;
      }
    }
  }
}

// A module with consumption monitoring, as the reads see it.
ModuleScript ConsumeScript() {
  // The keys are commands without their CR and the values are the information lines without the
  // final OK. A command with no entry is refused, which is how the tests below make a step fail.
  ModuleScript m;
  m.answers["AT#ENACONSUME?"] = "#ENACONSUME: 2,1,12";
  // The line break goes before rules 2 to 10, so the text neither starts nor ends with one. Only
  // rule 1 has non-zero values after its service, so a mix-up of rules would show.
  std::string rules;
  for (int i = 1; i <= 10; ++i)
    rules += std::string(i > 1 ? "\r\n" : "") + "#CONSUMECFG: " + std::to_string(i) + ",7," +
             (i == 1 ? "1,60,1000,2" : "0,0,0,0");
  m.answers["AT#CONSUMECFG?"] = rules;
  // The module lists its other events too, so the VBATT entry has to be passed over. Quotes inside
  // an entry come back plain here, although they are sent as \22.
  m.answers["AT#EVMONI?"] =
      "#EVMONI: \"VBATT\",0,\"\"\r\n"
      "#EVMONI: \"CONSUME1\",0,\"AT+CMGF=1;#CMGS=+123,\"Limit\"\"\r\n"
      "#EVMONI: \"CONSUME2\",1,\"AT#BLOCKCONSUME=7,1\"\r\n"
      "#EVMONI: \"CONSUME3\",0,\"\"\r\n"
      "#EVMONI: \"CONSUME4\",0,\"\"\r\n"
      "#EVMONI: \"CONSUME5\",1,\"AT#SGACT=1,1;#SSENDLINE=\"Over\"\"";
  m.answers["AT#IPCONSUMECFG?"] = "#IPCONSUMECFG: 1,0,\"10.0.0.1\",80,0";
  return m;
}

// Keeps the order of the calls as well as the last values, because the order in which the dialog
// is filled is part of what the tests check.
struct RecordingView : IConsumeView {
  void ShowEnaConsume(const EnaConsumeValues& v) override {
    calls.push_back("ena");
    ena = v;
  }
  void ShowRules(const ConsumeRules& r) override {
    calls.push_back("rules");
    rules = r;
  }
  void ShowActions(const ConsumeActions& a) override {
    calls.push_back("actions");
    actions = a;
  }
  void SetTcpAllowed(bool allowed) override { calls.push_back(allowed ? "tcp on" : "tcp off"); }
  std::vector<std::string> calls;
  EnaConsumeValues ena;
  ConsumeRules rules{};
  ConsumeActions actions{};
};

// Runs a ConsumeModule against a scripted link and a fake session and clock. Tests get the module
// through Present(), which probes first and then forgets the probe's traffic, or through Module()
// when the probe itself matters. The module is declared last, so it is destroyed first, while
// everything it was given still exists.
class ConsumeModuleTest : public ::testing::Test {
 protected:
  // One test also calls this by hand to get a fresh link and script. It leaves the module, the
  // session and the clock as they are.
  void SetUp() override {
    link = std::make_shared<FakeLink>();
    script = ConsumeScript();
    // Every exchange runs with the receive loop held off, and only then.
    link->responder = [this](const std::string& w) {
      // Counted at the moment of writing: 1 means the receive loop is held off during this
      // exchange. A count of 0 afterwards means it was let go again.
      pausedAtWrite.push_back(session.pause.Count());
      return script(w);
    };
  }
  ConsumeModule& Module() {
    // Built on first use. The lambda looks at connected and link on each call, so a test can drop
    // the channel or replace the link after the module exists.
    if (!module)
      module = std::make_unique<ConsumeModule>(
          session, [this]() -> std::shared_ptr<IAtLink> { return connected ? link : nullptr; }, clock);
    return *module;
  }
  // Probed as present, with or without the TCP alert.
  ConsumeModule& Present(bool tcp = true) {
    // This has to come before the probe, which is where the module learns whether there is a TCP
    // alert.
    if (!tcp) script.answers.erase("AT#IPCONSUMECFG?");
    EXPECT_EQ(Module().Probe(), 1);
    EXPECT_EQ(Module().IpConsume(), tcp);
    // Drops what the probe sent, so a test compares only its own commands.
    link->written.clear();
    pausedAtWrite.clear();
    return Module();
  }

  FakeSession session{true};
  FakeClock clock;
  std::shared_ptr<FakeLink> link;
  ModuleScript script;
  // False makes the module's channel getter return null. That is a different failure from a link
  // that is there but closed.
  bool connected = true;
  std::vector<int> pausedAtWrite;
  std::unique_ptr<ConsumeModule> module;
};

TEST_F(ConsumeModuleTest, ProbeWithoutAChannelOrWithAClosedOne) {
  // No channel gives -1 and a closed one -2, each with its own message. Neither may write anything
  // or leave the receive loop held off.
  connected = false;
  EXPECT_EQ(Module().Probe(), -1);
  connected = true;
  link->open = false;
  EXPECT_EQ(Module().Probe(), -2);
  EXPECT_EQ(session.shown, (std::vector<std::string>{"Error serial active", "Error serial not inited"}));
  EXPECT_TRUE(link->written.empty());
  EXPECT_EQ(session.pause.Count(), 0);
}

// The address comes in a separate answer but is stored in the actions, so the view gets them only
// after that last read. That is why "tcp on" and "actions" come after all four commands, while the
// state and the rules are shown by then.
TEST_F(ConsumeModuleTest, ReadAllSettingsReadsTheAddressBeforeHandingOverTheActions) {
  ConsumeModule& m = Present();
  RecordingView view;
  // Taken after Present(), so the time the probe took is not counted.
  const uint64_t start = clock.NowMs();
  m.ReadAllSettings(view);
  EXPECT_EQ(Commands(*link), (std::vector<std::string>{"AT#ENACONSUME?", "AT#CONSUMECFG?",
                                                        "AT#EVMONI?", "AT#IPCONSUMECFG?"}));
  EXPECT_EQ(pausedAtWrite, (std::vector<int>{1, 1, 1, 1}));
  EXPECT_EQ(session.pause.Count(), 0);
  // The pauses between the steps: 50, 50 and 30 ms.
  EXPECT_EQ(clock.NowMs() - start, 130u);
  EXPECT_EQ(view.calls, (std::vector<std::string>{"ena", "rules", "tcp on", "actions"}));
  EXPECT_EQ(view.ena, (EnaConsumeValues{2, 1, 12, "12"}));
  EXPECT_EQ(view.rules[0], (ConsumeRule{1, 7, 1, 60, 1000, 2}));
  // The arrays count from 0: CONSUME1 is at index 0 and CONSUME5 at index 4.
  EXPECT_EQ(view.actions[0].telephoneNumber, "+123");
  EXPECT_EQ(view.actions[1].service, 7);
  EXPECT_EQ(view.actions[4].tcpText, "Over");
  // The module has one address for all actions, so it is copied into each, even the SMS, block and
  // empty ones.
  for (const ConsumeAction& a : view.actions) {
    EXPECT_EQ(a.address, "10.0.0.1");
    EXPECT_EQ(a.port, "80");
  }
  EXPECT_TRUE(session.shown.empty());
  // Everything read went to the terminal.
  EXPECT_NE(session.echoed.all.find("#IPCONSUMECFG: 1,0,\"10.0.0.1\",80,0"), std::string::npos);
}

// The probe's result decides, so the query is left out and not tried and refused. The view is told
// that TCP is off before it gets the actions, whose address stays empty.
TEST_F(ConsumeModuleTest, WithoutTheTcpAlertNoAddressIsAsked) {
  ConsumeModule& m = Present(false);
  RecordingView view;
  m.ReadAllSettings(view);
  EXPECT_EQ(Commands(*link), (std::vector<std::string>{"AT#ENACONSUME?", "AT#CONSUMECFG?", "AT#EVMONI?"}));
  EXPECT_EQ(view.calls, (std::vector<std::string>{"ena", "rules", "tcp off", "actions"}));
  EXPECT_EQ(view.actions[4].address, "");
}

// Steps already done stay shown, the failing one gives a single message, and nothing after it is
// sent. The address is the exception: its failure still lets the actions through, since they were
// read by then.
TEST_F(ConsumeModuleTest, ReadStopsAtTheFirstFailingStepWithItsMessage) {
  struct Case {
    const char* why;
    const char* command;  // refused
    // These answers end in OK but can't be used: "2" lacks the mode and the period, and one rule
    // arrives where ten are needed. A good final result is therefore not enough for a step to
    // succeed.
    const char* raw;      // or answered with these bytes (null: refused)
    std::vector<std::string> sent;
    std::vector<std::string> calls;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"counting state refused", "AT#ENACONSUME?", nullptr, {"AT#ENACONSUME?"}, {}, "Error getting ENACONSUME"},
      {"counting state unusable",
       "AT#ENACONSUME?",
       "\r\n#ENACONSUME: 2\r\n\r\nOK\r\n",
       {"AT#ENACONSUME?"},
       {},
       "Error getting ENACONSUME"},
      {"a rule missing",
       "AT#CONSUMECFG?",
       "\r\n#CONSUMECFG: 1,7,0,0,0,0\r\n\r\nOK\r\n",
       {"AT#ENACONSUME?", "AT#CONSUMECFG?"},
       {"ena"},
       "Error getting CONSUMECFG"},
      {"actions refused",
       "AT#EVMONI?",
       nullptr,
       {"AT#ENACONSUME?", "AT#CONSUMECFG?", "AT#EVMONI?"},
       {"ena", "rules"},
       "Error getting EVMONI"},
      // The actions are still handed over, with the address of before.
      {"address refused",
       "AT#IPCONSUMECFG?",
       nullptr,
       {"AT#ENACONSUME?", "AT#CONSUMECFG?", "AT#EVMONI?", "AT#IPCONSUMECFG?"},
       {"ena", "rules", "tcp on", "actions"},
       "Error getting IPCONSUMECFG"},
  };
  for (const Case& c : cases) {
    // gtest calls SetUp once per test, not per case. The fresh script undoes the last case's
    // fault, and dropping the module drops what it has probed and read.
    SetUp();
    module.reset();
    session.shown.clear();
    ConsumeModule& m = Present();
    // The fault goes in after the probe, which sends AT#ENACONSUME? as well and would otherwise
    // report the feature as absent.
    if (c.raw)
      script.raw[c.command] = c.raw;
    else
      script.answers.erase(c.command);
    RecordingView view;
    m.ReadAllSettings(view);
    EXPECT_EQ(Commands(*link), c.sent) << c.why;
    EXPECT_EQ(view.calls, c.calls) << c.why;
    EXPECT_EQ(session.shown, std::vector<std::string>{c.message}) << c.why;
    // Only the refused address gets this far. The module is new and has read no address before, so
    // the one handed over is empty.
    if (!view.calls.empty() && view.calls.back() == "actions") {
      EXPECT_EQ(view.actions[0].address, "");
    }
  }
}

TEST_F(ConsumeModuleTest, AFailedReadKeepsWhatTheLastOneRead) {
  ConsumeModule& m = Present();
  RecordingView view;
  m.ReadAllSettings(view);
  script.answers.erase("AT#EVMONI?");
  // Only rule 1 arrives, with changed values. The read fails, and that rule must not replace the
  // stored one, so an answer may be taken over only once it is complete.
  script.answers["AT#CONSUMECFG?"] = "#CONSUMECFG: 1,1,1,1,1,1";
  m.ReadAllSettings(view);
  EXPECT_EQ(m.Rules()[0], (ConsumeRule{1, 7, 1, 60, 1000, 2}));
  EXPECT_EQ(m.Actions()[1].service, 7);
  EXPECT_EQ(m.Address(), "10.0.0.1");
}

TEST_F(ConsumeModuleTest, NothingIsReadUnlessTheFeatureIsPresent) {
  script.answers.erase("AT#ENACONSUME?");
  EXPECT_EQ(Module().Probe(), 0);
  // The probe's own command has to go, or the check for no traffic would see it.
  link->written.clear();
  RecordingView view;
  Module().ReadAllSettings(view);
  EXPECT_TRUE(link->written.empty());
  EXPECT_TRUE(view.calls.empty());
}

TEST_F(ConsumeModuleTest, SavesAndTheirMessages) {
  ConsumeModule& m = Present();
  // An empty entry is answered with a plain OK. The same command with period 7 has no entry and is
  // refused.
  script.answers["AT#ENACONSUME=2,1,12"] = "";
  EXPECT_TRUE(m.WriteEnaConsume("AT#ENACONSUME=2,1,12\r"));
  EXPECT_FALSE(m.WriteEnaConsume("AT#ENACONSUME=2,1,7\r"));
  script.answers["AT#CONSUMECFG=3,10,1,60,1000,2"] = "";
  EXPECT_TRUE(m.WriteRule("AT#CONSUMECFG=3,10,1,60,1000,2\r"));
  EXPECT_FALSE(m.WriteRule("AT#CONSUMECFG=11,10,1,60,1000,2\r"));
  // An empty command is what the builder returns for fields it refuses. Nothing is sent but the
  // error is still shown, hence three messages for two refusals by the module.
  EXPECT_FALSE(m.WriteRule(""));
  // The space at the end of the first message is part of the text compared.
  EXPECT_EQ(session.shown, (std::vector<std::string>{"ENACONSUME command error ", "Error ConsumeCFG",
                                                     "Error ConsumeCFG"}));
  EXPECT_EQ(Commands(*link), (std::vector<std::string>{"AT#ENACONSUME=2,1,12", "AT#ENACONSUME=2,1,7",
                                                        "AT#CONSUMECFG=3,10,1,60,1000,2",
                                                        "AT#CONSUMECFG=11,10,1,60,1000,2"}));
  EXPECT_EQ(pausedAtWrite, (std::vector<int>{1, 1, 1, 1}));

  session.shown.clear();
  // Without a channel the two saves differ: the rule save adds its own error to the session's
  // message, the state save does not. Two calls therefore give three messages.
  connected = false;
  EXPECT_FALSE(m.WriteRule("AT#CONSUMECFG=3,10,1,60,1000,2\r"));
  EXPECT_FALSE(m.WriteEnaConsume("AT#ENACONSUME=2\r"));
  EXPECT_EQ(session.shown, (std::vector<std::string>{"Error serial active", "Error ConsumeCFG",
                                                     "Error serial active"}));
}

// The address goes first, then the entry that uses it, and the general switch last, so the switch
// is not sent after a refused address or entry.
TEST_F(ConsumeModuleTest, ActionSaveSendsTheAddressTheEntryAndTheSwitch) {
  ConsumeModule& m = Present();
  ActionForm f;
  f.number = 5;
  f.enabled = true;
  f.choice = kChoiceTcp;
  f.address = "10.0.0.2";
  f.port = "8080";
  f.text = "Over";
  const std::string ip = "AT#IPCONSUMECFG=1,0,\"10.0.0.2\",8080";
  const std::string ev = "AT#EVMONI=\"CONSUME5\",1,0,\"AT#SGACT=1,1;#SSENDLINE=\\22Over\\22\"";
  script.answers[ip] = "";
  script.answers[ev] = "";
  script.answers["AT#ENAEVMONI=1"] = "";
  std::vector<uint64_t> at;
  // This replaces the fixture's responder to note the time of each write, so it has to keep
  // recording the pause count and asking the script itself.
  link->responder = [&](const std::string& w) {
    at.push_back(link->now);
    pausedAtWrite.push_back(session.pause.Count());
    return script(w);
  };
  int kind = 0;
  ASSERT_TRUE(m.WriteAction(f, &kind));
  EXPECT_EQ(kind, kActionTcp);
  EXPECT_EQ(Commands(*link), (std::vector<std::string>{ip, ev, "AT#ENAEVMONI=1"}));
  EXPECT_EQ(pausedAtWrite, (std::vector<int>{1, 1, 1}));
  // 50 ms after the address's OK, 80 ms after the entry's.
  EXPECT_EQ(at[1] - at[0], 5u + 50u);
  EXPECT_EQ(at[2] - at[1], 5u + 80u);
  EXPECT_TRUE(session.shown.empty());

  // Each refusal in turn stops the save there.
  struct Case {
    const char* why;
    // Null stands for the entry command, whose text is in ev; the loop puts it in.
    const char* refused;
    std::vector<std::string> sent;
  };
  const std::vector<Case> cases = {
      {"address", "AT#IPCONSUMECFG=1,0,\"10.0.0.2\",8080", {ip}},
      {"entry", nullptr, {ip, ev}},
      {"switch", "AT#ENAEVMONI=1", {ip, ev, "AT#ENAEVMONI=1"}},
  };
  for (const Case& c : cases) {
    // The script is put back after each case, so just one command is refused at a time.
    const ModuleScript saved = script;
    script.answers.erase(c.refused ? std::string(c.refused) : ev);
    link->written.clear();
    session.shown.clear();
    EXPECT_FALSE(m.WriteAction(f)) << c.why;
    EXPECT_EQ(Commands(*link), c.sent) << c.why;
    // All three steps share one message, so only the commands sent show where the save stopped.
    EXPECT_EQ(session.shown, std::vector<std::string>{"Error EVMONI"}) << c.why;
    script = saved;
  }
}

TEST_F(ConsumeModuleTest, RefusedActionFormSendsNothing) {
  ConsumeModule& m = Present();
  ActionForm f;
  f.number = 1;
  f.choice = kChoiceTcp;
  f.address = "10.0.0.1";
  f.port = "80";
  f.text = "";  // the address must not go out before the text is checked
  EXPECT_FALSE(m.WriteAction(f));
  // The TCP fields stay filled in, but only those of the chosen kind are checked, so the refusal
  // is now about the number.
  f.choice = kChoiceSms;
  f.telephoneNumber = "+12ab";
  f.text = "Limit";
  EXPECT_FALSE(m.WriteAction(f));
  EXPECT_TRUE(link->written.empty());
  // One message each: the reason, no module error (nothing went out).
  EXPECT_EQ(session.shown, (std::vector<std::string>{kNoTcpTextRefusal, kBadNumberRefusal}));
  // The window's own notifier takes the reasons instead of the session.
  std::vector<std::string> refused;
  // Once set, the notifier gets the refusals in place of the session, not in addition to it.
  m.SetRefusalNotifier([&](const std::string& t) { refused.push_back(t); });
  session.shown.clear();
  EXPECT_FALSE(m.WriteAction(f));
  EXPECT_EQ(refused, std::vector<std::string>{kBadNumberRefusal});
  EXPECT_TRUE(session.shown.empty());
  // Without a channel: that is what is said, not a module error.
  connected = false;
  // With a valid number the form passes its checks, which leaves the missing channel as the only
  // thing to report.
  f.telephoneNumber = "+123";
  EXPECT_FALSE(m.WriteAction(f));
  EXPECT_EQ(session.shown, std::vector<std::string>{"Error serial active"});
  EXPECT_TRUE(link->written.empty());
}

// An OK in the echo of a command whose text holds "OK" is no success.
TEST_F(ConsumeModuleTest, AnEchoedOkIsNoSuccess) {
  ConsumeModule& m = Present();
  ActionForm f;
  f.number = 1;
  f.choice = kChoiceSms;
  f.telephoneNumber = "+123";
  f.text = "OK";
  // The module echoes the command and answers nothing.
  script.raw["AT#EVMONI=\"CONSUME1\",0,0,\"AT+CMGF=1;#CMGS=+123,\\22OK\\22\""] = "";
  // The switch would be answered, so only the silence after the entry can stop the save.
  script.answers["AT#ENAEVMONI=1"] = "";
  // A second false OK, already waiting before the command goes out. Neither this one nor the one
  // in the echo may count.
  link->rx = "\r\nOK\r\n";  // stale
  EXPECT_FALSE(m.WriteAction(f));
  EXPECT_EQ(session.shown, std::vector<std::string>{"Error EVMONI"});
  // The save stopped at the unanswered entry.
  EXPECT_EQ(link->written.size(), 1u);
}

}  // namespace

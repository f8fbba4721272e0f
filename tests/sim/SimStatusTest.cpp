// The SIM check: the +CPIN classification and the exchange against a
// scripted module.
#include <gtest/gtest.h>

#include "SimStatus.h"
#include "SmsFakes.h"

namespace {

TEST(ClassifyCpin, EveryCodeOfTheTable) {
  const std::pair<const char*, SimStatus> table[] = {
      {"READY", 0},           {"SIM PIN2", 1},        {"SIM PUK2", 2},        {"SIM PIN", -5},
      {"SIM PUK", -6},        {"PH-SP PIN", -7},      {"PH-SP PUK", -8},      {"PH-SIM PIN", -9},
      {"PH-NET PIN", -10},    {"PH-NET PUK", -11},    {"PH-FSIM PIN", -12},   {"PH-FSIM PUK", -13},
      {"PH-CORP PIN", -14},   {"PH-CORP PUK", -15},   {"PH-NETSUB PIN", -16}, {"PH-NETSUB PUK", -17},
      // Not in the table: the phone-to-SIM PUK, lower case, another word.
      {"PH-SIM PUK", -100},   {"ready", -100},        {"NOT READY", -100},
  };
  for (const auto& [code, status] : table) {
    SCOPED_TRACE(code);
    EXPECT_EQ(ClassifyCpinAnswer(std::string("AT+CPIN?\r\r\n+CPIN: ") + code + "\r\n\r\nOK\r\n"),
              status);
  }
}

TEST(ClassifyCpin, TheAnswerLineWhereverItStands) {
  const std::pair<const char*, SimStatus> forms[] = {
      {"AT+CPIN?\r\r\n+CPIN: READY\r\n\r\nOK\r\n", 0},     // echo on, verbose
      {"\r\n+CPIN: READY\r\n\r\nOK\r\n", 0},               // echo off
      {"AT+CPIN?\r+CPIN: SIM PIN\r\n0\r", -5},             // numeric result codes
      {"\r\n+CMTI: \"SM\",4\r\nAT+CPIN?\r\r\n+CPIN: READY\r\n\r\nOK\r\n", 0},  // after an URC
      {"AT+CPIN?\r\r\n+CPIN: READY \r\n\r\nOK\r\n", 0},    // a blank before the line end
      {"AT+CPIN?\r\r\n+CPIN:READY\r\n\r\nOK\r\n", 0},      // no blank after the colon
      {"AT+CPIN?\r\r\n+CPIN: \"SIM PUK\"\r\n\r\nOK\r\n", -6},  // quoted
      {"AT+CPIN?\r\r\n+CPIN: READY", 0},                   // no line end yet
      {"\r\nOK\r\n", -100},                                // nothing but the result
      {"", -100},
  };
  for (const auto& [bytes, status] : forms) {
    SCOPED_TRACE(testing::PrintToString(std::string(bytes)));
    EXPECT_EQ(ClassifyCpinAnswer(bytes), status);
  }
}

TEST(SimStatusError, MessagesOnlyForTheStoppingCodes) {
  Boxes boxes;
  for (SimStatus s : {0, 1, 2, -1, -2}) ShowSimStatusError(s, boxes.notifier());
  EXPECT_TRUE(boxes.shown.empty());
  for (SimStatus s : {-3, -4, -5, -17, -100}) ShowSimStatusError(s, boxes.notifier());
  EXPECT_EQ(boxes.shown, (std::vector<std::string>{
                             "TIMEOUT expired while running AT+CPIN?", "SIM Not Ready",
                             "ME is waiting SIM PIN to be given",
                             "ME is waiting network subset personalisation unblocking password to be given",
                             "SIM not ready"}));
}

struct CheckFixture : ::testing::Test {
  FakeLink link;
  SmsScript module;
  RecordingSink terminal;
  Boxes boxes;
  SimStatus Run(SimCheckVariant v = SimCheckVariant::kWindow, bool numeric = false) {
    link.responder = [this](const std::string& w) { return module(w); };
    return CheckSimStatus(&link, &terminal, boxes.notifier(), v, numeric);
  }
};

TEST_F(CheckFixture, ReadyShowsTheWholeAnswerInTheTerminal) {
  module.answers["AT+CPIN?"] = SmsScript::Ok("+CPIN: READY");
  link.Arrive("\r\nRING\r\n");  // left over from before: not part of the answer
  EXPECT_EQ(Run(), kSimReady);
  EXPECT_EQ(terminal.all, "AT+CPIN?\r\r\n+CPIN: READY\r\n\r\nOK\r\n");
  EXPECT_EQ(Commands(link), std::vector<std::string>{"AT+CPIN?"});
  EXPECT_EQ(link.rx, "");
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(CheckFixture, ErrorsAndSilence) {
  struct Case {
    const char* name;
    const char* answer;  // null: silent
    SimStatus status;
    uint64_t elapsedMs;
  };
  for (const Case c : {Case{"error", "\r\nERROR\r\n", kSimError, 5},
                       Case{"cme", "\r\n+CME ERROR: 10\r\n", kSimError, 5},
                       Case{"cme verbose", "\r\n+CME ERROR: SIM not inserted\r\n", kSimError, 5},
                       Case{"silent", nullptr, kSimTimeout, 2000}}) {
    SCOPED_TRACE(c.name);
    link = FakeLink();
    module = SmsScript();
    if (c.answer)
      module.answers["AT+CPIN?"] = c.answer;
    else
      module.silent.insert("AT+CPIN?");
    EXPECT_EQ(Run(), c.status);
    EXPECT_EQ(link.now, c.elapsedMs);  // an error ends the wait at once
    EXPECT_EQ(link.rx, "");
    EXPECT_GE(link.txFlushes, 2);
    EXPECT_TRUE(boxes.shown.empty());
  }
}

TEST_F(CheckFixture, WindowVariantsCheckTheChannelAndPauseAfterTheResult) {
  EXPECT_EQ(CheckSimStatus(nullptr, &terminal, boxes.notifier(), SimCheckVariant::kWindow),
            kSimNoChannel);
  link.open = false;
  EXPECT_EQ(Run(), kSimNotOpen);
  EXPECT_EQ(boxes.shown, (std::vector<std::string>{"Error serial null", "Error serial not inited"}));
  EXPECT_TRUE(link.written.empty());
  // A dial worker whose channel closed meanwhile: its wait fails, no box.
  EXPECT_EQ(Run(SimCheckVariant::kDialWorker), kSimTimeout);
  EXPECT_EQ(boxes.shown.size(), 2u);

  link.open = true;
  module.answers["AT+CPIN?"] = SmsScript::Ok("+CPIN: SIM PIN2");
  EXPECT_EQ(Run(SimCheckVariant::kWindow), kSimPin2);
  EXPECT_EQ(link.now, 105u);
  link.now = 0;
  EXPECT_EQ(Run(SimCheckVariant::kWindowNoPause), kSimPin2);
  EXPECT_EQ(link.now, 5u);
  terminal.all.clear();
  EXPECT_EQ(Run(SimCheckVariant::kDialWorker), kSimPin2);
  EXPECT_EQ(terminal.all, "");
}

// The answer is the one after the check's own echo: a late answer of an
// earlier command ahead of it (the terminal's loop, an earlier check, an
// error) neither ends the wait nor is read as the SIM's state; unsolicited
// lines ahead of the echo or after it are passed over. A module without echo
// is read whole. At every cut of each stream, the answer 150 ms after the
// echo; every byte reaches the terminal.
TEST(SimCheckOwnAnswer, TheAnswerAfterItsOwnEchoAtEveryCut) {
  const std::string echo = "AT+CPIN?\r";
  const std::string ready = "\r\n+CPIN: READY\r\n\r\nOK\r\n";
  const struct {
    const char* why;
    std::string ahead, answer;
    SimStatus status;
  } cases[] = {
      {"the loop's answer", "\r\n+CREG: 0,1\r\n\r\nOK\r\n" + echo, ready, kSimReady},
      {"an earlier check's answer", "\r\n+CPIN: SIM PIN\r\n\r\nOK\r\n" + echo, ready, kSimReady},
      {"an earlier command's error", "\r\n+CME ERROR: 10\r\n" + echo, ready, kSimReady},
      {"numeric, an earlier answer", "+CREG: 0,1\r\n0\r" + echo, "+CPIN: SIM PUK\r\n0\r", kSimPuk},
      {"RING", "\r\nRING\r\n" + echo, "\r\n+CPIN: SIM PIN\r\n\r\nOK\r\n", kSimPin},
      {"a message indication after the echo", echo, "\r\n+CMTI: \"SM\",4\r\n" + ready, kSimReady},
      {"no echo", "", ready, kSimReady},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const bool numeric = c.answer.back() == '\r';
    ForEveryCut(echo, c.ahead, c.answer, [&](const FakeLink::Responder& module) {
      FakeLink link;
      link.responder = module;
      RecordingSink terminal;
      EXPECT_EQ(CheckSimStatus(&link, &terminal, {}, SimCheckVariant::kWindow, numeric), c.status);
      EXPECT_EQ(terminal.all, c.ahead + c.answer);
      EXPECT_LT(link.now, 500u);
    });
  }
}

TEST_F(CheckFixture, NumericResultCodes) {
  module.answers["AT+CPIN?"] = "+CPIN: SIM PUK\r\n0\r";
  EXPECT_EQ(Run(SimCheckVariant::kWindow, true), kSimPuk);
  module.answers["AT+CPIN?"] = "4\r";
  EXPECT_EQ(Run(SimCheckVariant::kWindow, true), kSimError);
}

}  // namespace

// Whether the terminal's last command still waits for its final result, and
// the bounded wait a window's exchange makes for it, in fake time.
#include <gtest/gtest.h>

#include <string>

#include "CommandWatch.h"
#include "FakeClock.h"

namespace {

struct Row {
  const char* name;
  std::string bytes;  // what the module sends after the command
  bool ends;          // the command no longer waits
  bool numeric = false;
};

// Verbose answers carry their echo in front, as a module with ATE1 sends.
const Row kRows[] = {
    {"ok", "AT+CREG?\r\r\n+CREG: 0,1\r\n\r\nOK\r\n", true},
    {"error", "AT+FOO\r\r\nERROR\r\n", true},
    {"cme error", "AT+CPIN?\r\r\n+CME ERROR: 10\r\n", true},
    {"cms error", "AT+CMGR=9\r\r\n+CMS ERROR: 321\r\n", true},
    {"cme error with a long text",
     "AT+CPBR=1\r\r\n+CME ERROR: operation not allowed because the phonebook storage is not yet ready\r\n", true},
    {"no carrier", "ATD0612345678\r\r\nNO CARRIER\r\n", true},
    {"busy", "ATD0612345678\r\r\nBUSY\r\n", true},
    {"no answer", "ATD0612345678\r\r\nNO ANSWER\r\n", true},
    {"no dialtone", "ATD0612345678\r\r\nNO DIALTONE\r\n", true},
    {"connect", "ATD*99#\r\r\nCONNECT\r\n", true},
    {"connect with speed", "ATD*99#\r\r\nCONNECT 115200\r\n", true},
    {"a blank after the result", "AT\r\r\nOK \r\n", true},
    {"LF alone", "AT\nOK\n", true},
    {"sms text prompt", "AT+CMGS=\"0612345678\"\r\r\n> ", true},
    {"data prompt", "AT#WSCRIPT=\"a.py\",120\r\r\n>>>", true},
    {"login prompt with its line end", "AT#LOGIN\r\r\nPassword:\r\n", true},
    {"login prompt, a blank and no line end", "AT#LOGIN\r\r\nlogin Password: ", true},
    {"numeric ok", "AT\r0\r", true, true},
    {"numeric error", "AT+FOO\r4\r", true, true},
    {"numeric busy", "ATD123;\r7\r", true, true},
    // Not yet the end.
    {"echo alone", "AT+CREG?\r", false},
    {"information without result", "AT+CREG?\r\r\n+CREG: 0,1\r\n", false},
    {"result not ended yet", "AT+CREG?\r\r\n+CREG: 0,1\r\n\r\nOK", false},
    {"unsolicited ring", "\r\nRING\r\n", false},
    {"unsolicited message", "\r\n+CMTI: \"SM\",3\r\n", false},
    {"a line that only starts like a result", "AT+COPS?\r\r\nOKAY\r\n", false},
    {"an echo holding ERROR", "AT+CPBF=\"ERROR\"\r", false},
    {"a digit line with verbose results", "ATS0?\r\r\n0\r\n", false},
    {"numeric ring", "2\r", false, true},
    {"a digit inside numeric text", "AT+CSQ\r+CSQ: 17,0\r\n", false, true},
    {"a greater-than inside a line", "\r\n+CPBR: 1,\"0612\",129,\"a > b\"\r\n", false},
};

// Every row, whole and at every split into two reads.
TEST(CommandWatch, WhatEndsTheWaitForTheLastCommand) {
  for (const Row& row : kRows) {
    for (size_t cut = 0; cut <= row.bytes.size(); ++cut) {
      SCOPED_TRACE(std::string(row.name) + ", cut at " + std::to_string(cut));
      FakeClock clock;
      CCommandWatch watch(&clock);
      watch.Sent();
      ASSERT_TRUE(watch.Awaiting(row.numeric));
      watch.Feed(row.bytes.substr(0, cut));
      watch.Feed(row.bytes.substr(cut));
      EXPECT_EQ(watch.Awaiting(row.numeric), !row.ends);
    }
  }
}

// A numeric code counts only for a module that uses them: in verbose form
// "0" is an answer's value (ATS0?).
TEST(CommandWatch, NumericCodesCountOnlyWhenTheModuleUsesThem) {
  FakeClock clock;
  CCommandWatch watch(&clock);
  watch.Sent();
  watch.Feed("AT\r0\r");
  EXPECT_TRUE(watch.Awaiting(false));
  EXPECT_FALSE(watch.Awaiting(true));
}

// What came before the command belongs to earlier traffic: an older OK cut
// in two does not end the new command's wait, nor does a final result that
// came before the send.
TEST(CommandWatch, BytesOfEarlierTrafficEndNothing) {
  FakeClock clock;
  CCommandWatch watch(&clock);
  watch.Sent();
  watch.Feed("\r\nO");
  watch.Sent();
  watch.Feed("K\r\n");
  EXPECT_TRUE(watch.Awaiting(false));

  watch.Feed("\r\nOK\r\n");
  EXPECT_FALSE(watch.Awaiting(false));
  watch.Sent();  // the next command waits again
  EXPECT_TRUE(watch.Awaiting(false));
}

TEST(CommandWatch, NothingIsAwaitedBeforeAnySendOrAfterAFailedWrite) {
  FakeClock clock;
  CCommandWatch watch(&clock);
  EXPECT_FALSE(watch.Awaiting(false));
  watch.Sent();
  watch.NotSent();
  EXPECT_FALSE(watch.Awaiting(false));
}

struct WaitRun {
  CCommandWatch::End end;
  uint64_t waitedMs;
  int asked;  // times mayGoOn was asked
};

WaitRun RunWait(FakeClock& clock, CCommandWatch& watch, const std::function<bool(int)>& mayGoOn = {}) {
  const uint64_t start = clock.NowMs();
  int asked = 0;
  const CCommandWatch::End end = watch.Wait(false, [&] { return mayGoOn ? mayGoOn(++asked) : (++asked, true); });
  return {end, clock.NowMs() - start, asked};
}

// The answer 150 ms after the command ends the wait then, with the events
// handled meanwhile.
TEST(CommandWatch, AFinalResultEndsTheWait) {
  FakeClock clock;
  CCommandWatch watch(&clock);
  watch.Sent();
  clock.After(60, [&] { watch.Feed("AT+CREG?\r"); });
  clock.After(150, [&] { watch.Feed("\r\n+CREG: 0,1\r\n\r\nOK\r\n"); });
  const WaitRun r = RunWait(clock, watch);
  EXPECT_EQ(r.end, CCommandWatch::End::Settled);
  EXPECT_EQ(r.waitedMs, 150u);
  EXPECT_GE(r.asked, 150 / static_cast<int>(CCommandWatch::kSliceMs) - 1);
}

// A module that never answers holds the window back for the bound, counted
// from the send, and no longer once it has passed.
TEST(CommandWatch, TheBoundEndsTheWait) {
  FakeClock clock;
  CCommandWatch watch(&clock);
  watch.Sent();
  clock.Advance(1000);
  const WaitRun r = RunWait(clock, watch);
  EXPECT_EQ(r.end, CCommandWatch::End::Bound);
  EXPECT_EQ(r.waitedMs, CCommandWatch::kAnswerBoundMs - 1000);
  EXPECT_FALSE(watch.Awaiting(false));
  const WaitRun again = RunWait(clock, watch);
  EXPECT_EQ(again.end, CCommandWatch::End::Bound);
  EXPECT_EQ(again.waitedMs, 0u);
  EXPECT_EQ(again.asked, 0);
}

// The main window closed during the wait: it ends at once.
TEST(CommandWatch, AClosingProgramEndsTheWait) {
  FakeClock clock;
  CCommandWatch watch(&clock);
  watch.Sent();
  const WaitRun r = RunWait(clock, watch, [](int asked) { return asked < 3; });
  EXPECT_EQ(r.end, CCommandWatch::End::Closing);
  EXPECT_EQ(r.asked, 3);
  EXPECT_EQ(r.waitedMs, 3 * CCommandWatch::kSliceMs);
}

// Nothing awaited: no wait, and no event handled.
TEST(CommandWatch, NothingAwaitedReturnsAtOnce) {
  FakeClock clock;
  CCommandWatch watch(&clock);
  EXPECT_EQ(RunWait(clock, watch).asked, 0);
  watch.Sent();
  watch.Feed("AT\r\r\nOK\r\n");
  const WaitRun r = RunWait(clock, watch);
  EXPECT_EQ(r.end, CCommandWatch::End::Settled);
  EXPECT_EQ(r.waitedMs, 0u);
  EXPECT_EQ(r.asked, 0);
}

}  // namespace

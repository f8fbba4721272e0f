// Sending from the Text and PDU pages: the bytes each module kind gets, the
// PDU length, and what a silent or refusing module leads to.
#include <gtest/gtest.h>

#include "SmsFakes.h"
#include "SmsSend.h"

namespace {

struct SendFixture : ::testing::Test {
  FakeLink link;
  SmsScript module;
  Boxes boxes;
  CSmsPdu pdu;

  void SetUp() override {
    module.answers["AT+CMGF=0"] = SmsScript::Ok();
    module.answers["AT+CMGF=1"] = SmsScript::Ok();
    link.responder = [this](const std::string& w) { return module(w); };
  }
  SendOutcome Gsm(const std::string& number, const std::u16string& text, bool tarvex) {
    return SendGsmText(&link, boxes.notifier(), SmsTextSend{number, text, tarvex, false}, pdu);
  }
  SendOutcome Ucs2(const std::string& number, const std::u16string& text) {
    return SendUcs2Text(&link, boxes.notifier(), SmsTextSend{number, text, false, false}, pdu);
  }
};

TEST_F(SendFixture, TextModeOnMostModules) {
  const SendOutcome r = Gsm("+39 333_123-4567", u"Hello\x1A there\x1B", false);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(link.written, (std::vector<std::string>{"AT+CMGF=1\r", "AT+CMGS=\"+393331234567\",145\r",
                                                    "Hello there\x1A"}));
  link.written.clear();
  EXPECT_EQ(Gsm("0612345678", u"caf\u00e9", false).code, 1);
  EXPECT_EQ(link.written[1], "AT+CMGS=\"0612345678\",129\r");
  EXPECT_EQ(link.written[2], "caf\xE9\x1A");  // one byte a character (8859-1)
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(SendFixture, PduModeOnATarvexModule) {
  const SendOutcome r = Gsm("+39 333 1234567", u"Hello", true);
  EXPECT_EQ(r.code, 1);
  // No SMSC part, SMS-SUBMIT, international number, 7-bit, 24 days, 5 septets.
  const std::string expected = "0011000c91933313325476" "0000be05C8329BFD06";
  EXPECT_EQ(link.written, (std::vector<std::string>{"AT+CMGF=0\r", "AT+CMGS=19\r", expected + "\x1A"}));
}

TEST_F(SendFixture, Ucs2AlwaysAsAPdu) {
  const SendOutcome r = Ucs2("06-1234 5678", u"Привет");
  EXPECT_EQ(r.code, 0);
  // National number, UCS2, 12 octets of text.
  const std::string expected = "0011000a816021436587" "0008be0c041F04400438043204350442";
  EXPECT_EQ(link.written, (std::vector<std::string>{"AT+CMGF=0\r", "AT+CMGS=25\r", expected + "\x1A"}));
}

TEST_F(SendFixture, Ucs2TextIsCutAtSeventyUnitsWithoutSplittingAPair) {
  std::u16string text(69, u'a');
  text += u"👋";  // a surrogate pair in units 70 and 71
  EXPECT_EQ(Ucs2("0612345678", text).code, 0);
  const std::string& sent = link.written[2];
  EXPECT_NE(sent.find("0008be8a"), std::string::npos);  // 69 units: 138 octets
  EXPECT_EQ(sent.find("D83D"), std::string::npos);
}

TEST_F(SendFixture, NumbersTheSendsRefuse) {
  EXPECT_EQ(Gsm("+39333x", u"Hi", false).code, -6);
  EXPECT_EQ(Gsm("+39333x", u"Hi", true).code, -6);
  EXPECT_EQ(Ucs2(" - ", u"Hi").code, 2);
  EXPECT_EQ(Ucs2("12a", u"Hi").code, 3);
  EXPECT_EQ(boxes.shown, (std::vector<std::string>{
                             "The telephone number must not have letters",
                             "The telephone number must not have letters",
                             "there is no telephone number",
                             "The telephone number must not have letters"}));
  for (const std::string& w : link.written) EXPECT_EQ(w.rfind("AT+CMGS", 0), std::string::npos) << w;
}

TEST_F(SendFixture, SilenceAndRefusals) {
  struct Case {
    const char* name;
    bool tarvex;
    bool noFormat, noPrompt, noResult;
    const char* promptAnswer;  // replaces the prompt
    const char* sentAnswer;    // replaces the result
    int code;
    const char* moduleAnswer;
    bool escWritten;
    uint64_t elapsedMs;
  };
  const Case cases[] = {
      {"no OK to the format", false, true, false, false, nullptr, nullptr, -3, "", false, 3000},
      {"no prompt", false, false, true, false, nullptr, nullptr, -4, "", true, 3205},
      {"no prompt, PDU", true, false, true, false, nullptr, nullptr, -4, "", true, 3205},
      {"no result, text", false, false, false, true, nullptr, nullptr, -5, "", true, 11410},
      {"no result, PDU", true, false, false, true, nullptr, nullptr, -5, "", true, 8410},
      {"refused command", false, false, false, false, "\r\n+CMS ERROR: 304\r\n", nullptr, -4,
       "+CMS ERROR: 304", false, 210},
      {"refused message", true, false, false, false, nullptr, "\r\n+CMS ERROR: 500\r\n", -5,
       "+CMS ERROR: 500", false, 415},
      {"plain error", false, false, false, false, nullptr, "\r\nERROR\r\n", -5, "ERROR", false, 415},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    link = FakeLink();
    module = SmsScript();
    SetUp();
    if (c.noFormat) module.silent = {"AT+CMGF=0", "AT+CMGF=1"};
    module.promptSilent = c.noPrompt;
    module.sentSilent = c.noResult;
    if (c.promptAnswer) module.prompt = c.promptAnswer;
    if (c.sentAnswer) module.sent = c.sentAnswer;
    const SendOutcome r = Gsm("+393331234567", u"Hello", c.tarvex);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.moduleAnswer, c.moduleAnswer);
    EXPECT_EQ(!link.written.empty() && link.written.back() == "\x1B", c.escWritten);
    EXPECT_EQ(link.now, c.elapsedMs);
  }
}

// Each command's answer is the one after its own echo: a late result of an
// earlier command, or RING, ahead of the echo of AT+CMGF, AT+CSCS or AT+CMGS
// neither ends its wait nor decides it. At every cut of each stream.
TEST(SmsSendOwnAnswer, EachCommandsAnswerAfterItsOwnEchoAtEveryCut) {
  const std::string format = "AT+CMGF=1\r", charset = "AT+CSCS=\"8859-1\"\r";
  const std::string send = "AT+CMGS=\"0612345678\",129\r";
  const struct {
    const char* why;
    std::string command, ahead, answer;
    int code;  // the send's; for the character set 1 when taken, 0 when not
  } cases[] = {
      {"a late error before the format's echo", format, "\r\nERROR\r\n" + format, "\r\nOK\r\n", 1},
      {"a late OK before the format's refusal", format, "\r\nOK\r\n" + format, "\r\n+CMS ERROR: 302\r\n", -3},
      {"a late error before the character set's echo", charset, "\r\n+CME ERROR: 3\r\n" + charset,
       "\r\nOK\r\n", 1},
      {"a late OK before the character set's refusal", charset, "\r\nOK\r\n" + charset, "\r\nERROR\r\n", 0},
      {"a late error before the send's echo", send, "\r\n+CMS ERROR: 500\r\n" + send, "\r\n> ", 1},
      {"RING before the send's echo", send, "\r\nRING\r\n" + send, "\r\n> ", 1},
      {"a late OK before the send's refusal", send, "\r\nOK\r\n" + send, "\r\n+CMS ERROR: 304\r\n", -4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    SmsScript others;
    others.answers["AT+CMGF=1"] = SmsScript::Ok();
    ForEveryCut(c.command, c.ahead, c.answer, [&](const FakeLink::Responder& module) {
      FakeLink link;
      link.responder = module;
      if (c.command == charset) {
        EXPECT_EQ(SelectSmsCharset(link, false, false), c.code == 1);
        EXPECT_LT(link.now, 500u);
        return;
      }
      CSmsPdu pdu;
      const SendOutcome r = SendGsmText(&link, {}, SmsTextSend{"0612345678", u"Hi", false, false}, pdu);
      EXPECT_EQ(r.code, c.code);
      EXPECT_EQ(link.written.size(), c.code == 1 ? 3u : c.code == -4 ? 2u : 1u);
      EXPECT_LT(link.now, 1000u);
    }, [&](const std::string& w) { return others(w); });
  }
}

TEST_F(SendFixture, APduIsAnnouncedWithoutItsSmscPart) {
  const std::string withSmsc = "07919333950669001100" "0C919333937856340000AA0CD37219947FD741613A0807";
  EXPECT_EQ(SendPdu(&link, withSmsc, false).code, 1);
  EXPECT_EQ(link.written[1], "AT+CMGS=" + std::to_string(withSmsc.size() / 2 - 8) + "\r");
  EXPECT_EQ(link.written[2], withSmsc + "\x1A");
  link.written.clear();
  EXPECT_EQ(SendPdu(&link, "0011000", false).code, -8);  // odd
  EXPECT_EQ(link.written, std::vector<std::string>{"AT+CMGF=0\r"});
  EXPECT_EQ(SendPdu(nullptr, withSmsc, false).code, -1);
  link.open = false;
  EXPECT_EQ(SendPdu(&link, withSmsc, false).code, -2);
}

TEST(SmsText, PduLengthAndCleaning) {
  const std::pair<const char*, int> lengths[] = {
      {"0011000A8160214365870000AA054479D84C07", 18},
      {"07919333950669001100", 2},  // SMSC part of 8 octets
      {"0791933395", -1},           // the SMSC part runs past the end
      {"00", -1},
      {"0011000", -1},  // odd
      {"00110G", -1},   // not hex
      {"", -1},
  };
  for (const auto& [hex, n] : lengths) EXPECT_EQ(PduTpduLength(hex), n) << hex;
  std::string pdu(46, '0');
  EXPECT_EQ(PduTpduLength(pdu), 22);
  EXPECT_EQ(CleanPduText(" 00 11\t00\r\n0a "), "0011000A");
  EXPECT_TRUE(IsHexText("00aF"));
  EXPECT_FALSE(IsHexText("00 1"));
  EXPECT_EQ(Ucs2ToHex(u"abc"), "006100620063");
  EXPECT_EQ(Ucs2ToHex(u"€👋"), "20ACD83DDC4B");
  EXPECT_EQ(CleanNumber("+39 333_12-34"), "+393331234");
}

TEST(SmsText, CharsetByModuleKind) {
  for (bool tarvex : {true, false}) {
    FakeLink link;
    SmsScript module;
    module.answers["AT+CSCS=\"GSM\""] = SmsScript::Ok();
    module.answers["AT+CSCS=\"8859-1\""] = SmsScript::Ok();
    link.responder = [&](const std::string& w) { return module(w); };
    EXPECT_TRUE(SelectSmsCharset(link, tarvex, false));
    EXPECT_EQ(link.written[0], tarvex ? "AT+CSCS=\"GSM\"\r" : "AT+CSCS=\"8859-1\"\r");
    module.silent = {"AT+CSCS=\"GSM\"", "AT+CSCS=\"8859-1\""};
    EXPECT_FALSE(SelectSmsCharset(link, tarvex, false));
    EXPECT_EQ(link.now, 5u + 10u + 4000u);
  }
}

TEST(SmsText, WhatA7BitTextCannotCarryIsNamed) {
  const std::string ucs2 = "\nChoose \"UCS2 (16 Bit)\" to send it.";
  const std::string textMode = " cannot be sent in text mode (character set 8859-1)." + ucs2;
  const std::string notGsm = " is not in the GSM 7-bit alphabet." + ucs2;
  const std::string tooLong =
      " septets; a GSM 7-bit message holds 160 (each of ^ { } \\ [ ~ ] | € counts 2).\n"
      "Shorten it or choose \"UCS2 (16 Bit)\".";
  struct Case {
    std::u16string text;
    bool tarvex;
    std::string refusal;  // empty: it goes
  };
  const Case cases[] = {
      {u"café {~} ÿ", false, ""},
      {u"ÄΩ", false, "The character \"Ω\" (U+03A9)" + textMode},
      {u"5 €", false, "The character \"€\" (U+20AC)" + textMode},
      {u"hi 👋", false, "The character \"👋\" (U+1F44B)" + textMode},
      {u"ÄΩé€[~]|^\f\r\n", true, ""},
      {u"Zażółć", true, "The character \"ż\" (U+017C)" + notGsm},
      {u"á", true, "The character \"á\" (U+00E1)" + notGsm},  // Latin-1, but not GSM
      {u"a\tb", true, "The character U+0009" + notGsm},
      {u"hi 👋", true, "The character \"👋\" (U+1F44B)" + notGsm},
      {std::u16string(160, u'a'), true, ""},
      {std::u16string(80, u'{'), true, ""},
      {std::u16string(81, u'{'), true, "The message needs 162" + tooLong},
      {std::u16string(159, u'a') + u"€", true, "The message needs 161" + tooLong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.begin() + std::min<size_t>(c.text.size(), 12)));
    EXPECT_EQ(GsmTextRefusal(c.text, c.tarvex), c.refusal);
  }
}

TEST_F(SendFixture, ATextThatCannotGoIsRefusedBeforeAnythingIsWritten) {
  EXPECT_EQ(Gsm("+393331234567", u"Zażółć", true).code, -9);
  EXPECT_EQ(Gsm("+393331234567", u"5 €", false).code, -9);
  EXPECT_EQ(Gsm("+393331234567", std::u16string(160, u'{'), true).code, -9);
  EXPECT_TRUE(link.written.empty());
  ASSERT_EQ(boxes.shown.size(), 3u);
  EXPECT_EQ(boxes.shown[0], GsmTextRefusal(u"ż", true));
  EXPECT_EQ(boxes.shown[1], GsmTextRefusal(u"€", false));
  EXPECT_NE(boxes.shown[2].find("needs 320 septets"), std::string::npos);
}

}  // namespace

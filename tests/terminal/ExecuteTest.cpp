// Execute's steps: delay markers, the CR rule, tokens, log lines, echoes,
// masks and the command line's setting switches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ExecuteLogic.h"
#include "ReporterClient.h"

namespace {

// A fixed time makes each stamp predictable: hour 14, minute 5, second 7 and 123 ms must print as
// 14:05:07.123, with minutes and seconds padded to two digits.
const LocalTime kT{2023, 2, 9, 14, 5, 7, 123};
// The stamp these plans must produce, trailing dash and blank included. It is 14 characters wide,
// the same width as the run of blanks that LogLineStampCut expects to be cut.
const std::string P = "14:05:07.123- ";

// One command line with the delay read from it and the text left over. Where cut equals text, the
// brackets were not taken as a marker and stay part of the command.
struct MarkerCase {
  const char* text;
  int delay;
  const char* cut;
};
// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter. Without
// it a failing case would be shown as the raw bytes of the struct, mostly pointers.
void PrintTo(const MarkerCase& c, std::ostream* os) { *os << c.text; }

class DelayMarkers : public ::testing::TestWithParam<MarkerCase> {};

// Both functions are held to the same text, because a delay that is read but left in the command,
// or cut but not waited for, would be a mismatch between them.
TEST_P(DelayMarkers, FoundAndCut) {
  const MarkerCase& c = GetParam();
  EXPECT_EQ(FindDelayMarker(c.text).delayMs, c.delay) << c.text;
  EXPECT_EQ(CutDelayMarker(c.text), c.cut) << c.text;
}

// The rows fix the limits of a marker. A single digit is not one, so [5ms] gives 0 and stays in
// the text, while [50ms] counts. Six digits (120000) pass and seven do not. Leading zeros are
// allowed, as [0500ms] gives 500, but [00ms] comes to zero and is left alone. Blanks and tabs
// before the marker go with it.
INSTANTIATE_TEST_SUITE_P(Table, DelayMarkers,
                         ::testing::Values(MarkerCase{"AT+CSQ [50ms]", 50, "AT+CSQ"},
                                           MarkerCase{"AT+CSQ [500ms]", 500, "AT+CSQ"},
                                           MarkerCase{"AT+CSQ[500ms]", 500, "AT+CSQ"},
                                           MarkerCase{"AT+CSQ \t [2000ms]", 2000, "AT+CSQ"},
                                           MarkerCase{"AT+CSQ [15000ms]", 15000, "AT+CSQ"},
                                           MarkerCase{"AT+CSQ [120000ms]", 120000, "AT+CSQ"},
                                           MarkerCase{"AT [0ms]", 0, "AT [0ms]"},
                                           MarkerCase{"AT+CSQ [5ms]", 0, "AT+CSQ [5ms]"},
                                           MarkerCase{"AT+CSQ [0500ms]", 500, "AT+CSQ"},
                                           MarkerCase{"AT+CSQ [-5ms]", -5, "AT+CSQ"},
                                           MarkerCase{"AT+CSQ [00ms]", 0, "AT+CSQ [00ms]"},
                                           MarkerCase{"[500ms]", 500, ""},
                                           MarkerCase{"ms]", 0, "ms]"},
                                           MarkerCase{"AT+CSQ [1234567ms]", 0, "AT+CSQ [1234567ms]"}));

// Fills in the line and the fixed time and leaves the other fields at their defaults, so each test
// sets only the inputs it is about.
ExecuteInput In(const std::string& line) {
  ExecuteInput in;
  in.commandLine = line;
  in.time = kT;
  return in;
}

// A line beginning with AT in either case gets a CR, and so does a reply to a username prompt.
// Other text goes out bare, such as +++ or text ended by 0x1a or 0x1b. The rule adds without
// looking at the end: "AT\r" is sent with two CRs.
TEST(ExecutePlan, CarriageReturnRuleAndLogLine) {
  struct Row {
    std::string line;
    bool user, pass;
    std::string bytes, log;
  } rows[] = {
      // The log line is the command without the CR it gets: the file line
      // ends CR LF once.
      {"at+cgmi", false, false, "at+cgmi\r", ">>>:  at+cgmi"},
      {"aT", false, false, "aT\r", ">>>:  aT"},
      {"+++", false, false, "+++", ">>>:  +++"},
      {"admin", true, false, "admin\r", ">>>:  admin"},
      {"ATZ", true, false, "ATZ\r", ">>>:  ATZ"},
      {"AT+CSQ [500ms]", false, false, "AT+CSQ\r", ">>>:  AT+CSQ"},
      {"AT\r", false, false, "AT\r\r", ">>>:  AT\r"},
      {"text\x1a", false, false, "text\x1a", ">>>:  text\x1a"},
      {"line1\r\nline2\x1b", false, false, "line1\r\nline2\x1b", ">>>:  line1\r\nline2\x1b"},
  };
  for (const Row& r : rows) {
    ExecuteInput in = In(r.line);
    in.usernamePrompt = r.user;
    in.passwordPrompt = r.pass;
    const ExecutePlan p = PlanExecute(in);
    EXPECT_TRUE(p.send) << r.line;
    EXPECT_EQ(p.bytes, r.bytes) << r.line;
    EXPECT_EQ(p.logLine, r.log) << r.line;
  }
}

TEST(ExecutePlan, EchoesKeepMarkerAndShowCommandAsSent) {
  ExecuteInput in = In("AT+CSQ [500ms]");
  // This switch governs the stamp of the local echo only; the hex echo is stamped with or without
  // it, as the +++ case below shows.
  in.timeStampOut = true;
  ExecutePlan p = PlanExecute(in);
  EXPECT_EQ(p.localEcho, P + "AT+CSQ [500ms]\r\n");
  // The hex bytes are those really sent: the marker is gone and the closing 0d is the added CR.
  // The brackets repeat the command as text, without that CR.
  EXPECT_EQ(p.hexEcho, P + "41 54 2b 43 53 51 0d   *** [AT+CSQ]\r\n");

  // No 0d ends the bytes here, since +++ gets no CR.
  p = PlanExecute(In("+++"));
  EXPECT_EQ(p.hexEcho, P + "2b 2b 2b   *** [+++]\r\n");
  EXPECT_EQ(p.localEcho, "+++\r\n");
}

// A token is replaced only when its switch is on and its value is not empty; otherwise it goes out
// literally, as rows two and three show. The command holds <APN> twice, so replacing just the
// first one would fail row one.
TEST(ExecutePlan, Tokens) {
  struct Row {
    bool apnOn;
    std::string apn;
    bool numOn;
    std::string num;
    std::string bytes;
  } rows[] = {
      {true, "web.apn", true, "+391234", "AT+CGDCONT=1,\"IP\",\"web.apn\";D+391234;\"web.apn\"\r"},
      {false, "web.apn", false, "+391234", "AT+CGDCONT=1,\"IP\",\"<APN>\";D<MyNum>;\"<APN>\"\r"},
      {true, "", true, "", "AT+CGDCONT=1,\"IP\",\"<APN>\";D<MyNum>;\"<APN>\"\r"},
  };
  for (const Row& r : rows) {
    ExecuteInput in = In("AT+CGDCONT=1,\"IP\",\"<APN>\";D<MyNum>;\"<APN>\"");
    in.autoEnterApn = r.apnOn;
    in.apn = r.apn;
    in.autoCheckMyNum = r.numOn;
    in.myNum = r.num;
    in.showAlways = true;
    const ExecutePlan p = PlanExecute(in);
    EXPECT_EQ(p.bytes, r.bytes);
    // Log line and local echo show the tokens; the hex echo what was sent.
    EXPECT_EQ(p.logLine, ">>>:  AT+CGDCONT=1,\"IP\",\"<APN>\";D<MyNum>;\"<APN>\"");
    EXPECT_EQ(p.localEcho, "AT+CGDCONT=1,\"IP\",\"<APN>\";D<MyNum>;\"<APN>\"\r\n");
    // The last byte is dropped before the search because the brackets hold the command without its
    // CR.
    EXPECT_NE(p.hexEcho.find("[" + r.bytes.substr(0, r.bytes.size() - 1) + "]"), std::string::npos);
  }
}

// Writes every call as a prefixed string into one list, so a single comparison checks content and
// order together. The time given to AppendLogLine and the last two arguments of SetSentCommand are
// not recorded, so tests using this class say nothing about them.
class RecordingTarget : public IExecuteTarget {
 public:
  void AppendLogLine(const std::string& text, const LocalTime&) override { calls.push_back("log:" + text); }
  void EchoHex(const std::string& text) override { calls.push_back("hex:" + text); }
  void EchoLocal(const std::string& text) override { calls.push_back("echo:" + text); }
  void SetSentCommand(const std::string& sent, const std::string&, bool) override { calls.push_back("sent:" + sent); }
  // The prefix carries the secret flag, so a test can tell a masked write from an ordinary one by
  // the recorded text.
  int Write(const std::string& bytes, bool secret) override {
    calls.push_back((secret ? "secret:" : "write:") + bytes);
    // Anything below -1 reports the full length as written. Values from -1 up are returned as they
    // are, which lets a test play a failed or short write.
    return writeResult < -1 ? static_cast<int>(bytes.size()) : writeResult;
  }
  void Notice(const std::string& text) override { calls.push_back("notice:" + text); }
  void ClearCommandLine() override { calls.push_back("clear"); }
  int writeResult = -2;  // -2: all queued
  std::vector<std::string> calls;
};

// Each row spoils just one value, so the refusal also proves which token was blamed. A quote, a CR
// or a backslash spoils the APN; 0x1a or 0x1b spoils the number.
TEST(ExecutePlan, TokenThatWouldEndTheCommandIsRefused) {
  struct Row {
    std::string apn, num;
    std::string_view refusal;
  } rows[] = {
      {"web\"apn", "+391234", kApnRefused},
      {"web.apn\r", "+391234", kApnRefused},
      {"web\\22apn", "+391234", kApnRefused},
      {"web.apn", "+39\x1a", kMyNumRefused},
      {"web.apn", "+39\x1b", kMyNumRefused},
  };
  for (const Row& r : rows) {
    ExecuteInput in = In("AT+CGDCONT=1,\"IP\",\"<APN>\";D<MyNum>");
    in.autoEnterApn = in.autoCheckMyNum = true;
    in.apn = r.apn;
    in.myNum = r.num;
    const ExecutePlan p = PlanExecute(in);
    EXPECT_EQ(p.refusal, r.refusal);
    RecordingTarget t;
    // Refusal is the one failure here that leaves out the "clear" call; a short write reports its
    // notice and still clears.
    EXPECT_FALSE(RunExecute(p, true, true, t));
    // Nothing logged or sent, and the command line is kept for mending.
    EXPECT_EQ(t.calls, (std::vector<std::string>{"notice:" + std::string(r.refusal)}));
  }
  // A bad setting does not matter to a command without its token.
  ExecuteInput in = In("ATI");
  // The same kind of bad value as above, but ATI has no <APN>, so the value is never put in and
  // must not block the command.
  in.autoEnterApn = true;
  in.apn = "bad\"";
  EXPECT_TRUE(PlanExecute(in).refusal.empty());
}

// The prompt flag alone makes the line secret, not its wording: "atlas-77" and "AT" would
// otherwise pass for commands.
TEST(RunExecute, PasswordReplyIsWrittenAsASecret) {
  // Also a password that begins like a command.
  for (const char* password : {"s3cret", "atlas-77", "AT"}) {
    ExecuteInput in = In(password);
    in.passwordPrompt = true;
    RecordingTarget t;
    EXPECT_TRUE(RunExecute(PlanExecute(in), true, true, t));
    const std::string sent = std::string(password) + "\r";
    EXPECT_NE(std::find(t.calls.begin(), t.calls.end(), "secret:" + sent), t.calls.end()) << password;
    // Log line and echoes are masked; "sent:" is the display's own record,
    // used to mask the module's echo.
    for (const std::string& call : t.calls) {
      if (!call.starts_with("secret:") && !call.starts_with("sent:")) {
        // This finds the password only as plain text. Its spelling as hex bytes is checked in
        // SecretsMasked.
        EXPECT_EQ(call.find(password), std::string::npos) << call;
      }
    }
  }
}

// A stamp is cut if it is a valid time with its dash and blank, or blanks of the same width. Hour
// 25, minute 60 or a colon before the milliseconds make it ordinary text; the line then begins
// with a digit instead of AT and so gets no CR either.
TEST(ExecutePlan, LogLineStampCut) {
  struct Row {
    std::string line;
    std::string bytes;
  } rows[] = {
      {"09:05:03.007- AT+CSQ", "AT+CSQ\r"},
      {"              AT+CSQ", "AT+CSQ\r"},
      {"25:00:00.000- AT+CSQ", "25:00:00.000- AT+CSQ"},
      {"09:60:03.007- AT+CSQ", "09:60:03.007- AT+CSQ"},
      {"09:05:03:007- AT", "09:05:03:007- AT"},
      {"AT+CSQ", "AT+CSQ\r"},
  };
  for (const Row& r : rows) {
    ExecuteInput in = In(r.line);
    in.fromLogLine = true;
    EXPECT_EQ(PlanExecute(in).bytes, r.bytes) << r.line;
  }
  // Only a line from the Text pane loses its stamp.
  EXPECT_EQ(PlanExecute(In("              AT")).bytes, "              AT");
}

// A line that is only a marker, even after blanks, leaves no command once the marker is cut, so no
// bare CR may go out for it.
TEST(ExecutePlan, NothingToSend) {
  for (const char* line : {"", "[500ms]", "  [500ms]"}) EXPECT_FALSE(PlanExecute(In(line)).send) << line;
}

TEST(ExecutePlan, SecretsMasked) {
  ExecuteInput in = In("s3cret");
  in.passwordPrompt = true;
  in.showAlways = true;
  in.timeStampOut = false;
  ExecutePlan p = PlanExecute(in);
  EXPECT_EQ(p.bytes, "s3cret\r");
  // Eight asterisks stand for a six-character password, so the mask does not give away its length.
  EXPECT_EQ(p.logLine, ">>>:  ********");
  EXPECT_EQ(p.localEcho, "********\r\n");
  // 73 33 is "s3" in hex, the start of the password as the Hex pane would spell it.
  EXPECT_EQ(p.hexEcho.find("73 33"), std::string::npos);
  EXPECT_EQ(p.shown, "********\r");

  in = In("AT+CPIN=\"1234\" [50ms]");
  in.showAlways = true;
  p = PlanExecute(in);
  EXPECT_EQ(p.bytes, "AT+CPIN=\"1234\"\r");
  for (const std::string* s : {&p.logLine, &p.localEcho, &p.hexEcho, &p.shown})
    EXPECT_EQ(s->find("1234"), std::string::npos) << *s;
  // The mask takes the quotes along with the digits, and the CR after it is kept.
  EXPECT_EQ(p.shown, "AT+CPIN=****\r");
  // Every command that carries a SIM password, typed in any case.
  // Passwords of any characters and length, blanks around the '='.
  const std::pair<const char*, const char*> typed[] = {
      {"at+cpin2=\"19375284\",\"7391\"", "at+cpin2=****\r"},
      {"AT+CPWD=\"SC\",\"5917\",\"7391\"", "AT+CPWD=\"SC\",****\r"},
      {"AT+CLCK=\"SC\",1,\"5917\"", "AT+CLCK=\"SC\",1,****\r"},
      {"AT+CPIN =4321", "AT+CPIN =****\r"},
      {"AT+CLCK = \"SC\",1,\"9876\"", "AT+CLCK = \"SC\",1,****\r"},
      {"AT+CPWD=\"SC\",\"ab12\",\"cd34\"", "AT+CPWD=\"SC\",****\r"},
      {"AT+CLCK=\"AO\",1,\"ab12\"", "AT+CLCK=\"AO\",1,****\r"},
      {"at+cpwd=\"PN\",\"1234567890123456\",\"6543210987654321\"", "at+cpwd=\"PN\",****\r"},
      {"AT+CPIN=123456789012345678901234567890", "AT+CPIN=****\r"},
  };
  // Fragments are enough for the long passwords: "1234" and "5678" occur in the first CPWD value,
  // "4321" and "9876" in the second.
  const char* const secrets[] = {"5917", "7391", "19375284", "4321", "9876", "ab12", "cd34", "5678", "1234"};
  for (const auto& [line, shown] : typed) {
    in = In(line);
    in.showAlways = true;
    p = PlanExecute(in);
    // Masking touches only what is shown; the module still gets the password exactly as typed.
    EXPECT_EQ(p.bytes, std::string(line) + "\r");
    EXPECT_EQ(p.shown, shown);
    // The length is one less than the shown text to drop its CR, which the log line does not
    // carry.
    EXPECT_EQ(p.logLine, ">>>:  " + std::string(shown, std::strlen(shown) - 1));
    for (const std::string* s : {&p.logLine, &p.localEcho, &p.hexEcho, &p.shown}) {
      for (const char* secret : secrets) EXPECT_EQ(s->find(secret), std::string::npos) << *s;
      EXPECT_EQ(s->find("31 32 33 34"), std::string::npos) << *s;  // "1234" in the Hex pane
    }
  }
  // A query carries no PIN and is shown as it is.
  EXPECT_EQ(RedactSecrets("AT+CPIN?"), "AT+CPIN?");
  // Two values collapse into one mask, so their number is hidden as well.
  EXPECT_EQ(RedactSecrets("at+cpin=0000,1111\r"), "at+cpin=****\r");
}


// A line as the panes and the log show it, with a password's mask in its
// place, is refused; the same command with its password, and the dial
// codes whose '*' are their own, go out.
TEST(ExecutePlan, ALineShowingAMaskedPasswordIsRefused) {
  // Exact length matters: four asterisks as a field are a mask, while five are sent as a password.
  // Alone on a line the mask is eight, and seven go out. In a dial code the separators count too:
  // in *330******11# the six asterisks are a separator, the four-character mask and another
  // separator.
  struct Row {
    const char* line;
    bool fromLogLine;
    bool refused;
  } rows[] = {
      {"AT+CACM=****", false, true},
      {"AT+CPIN=****", false, true},
      {"at+cpin2= **** ", false, true},
      {"AT+CPIN=**** [500ms]", false, true},
      {"14:05:07.123- AT+CPIN=****", true, true},
      {"AT+CPWD=\"SC\",****", false, true},
      {"AT+CLCK=\"SC\",1,****,7", false, true},
      {"AT+CAMM=\"0000FF\",****", false, true},
      {"AT+CPUC=\"EUR\",\"0.10\",****", false, true},
      {"AT+CGAUTH=1,1,\"user\",****", false, true},
      {"AT+CPBS=\"FD\",****", false, true},
      {"AT+CMAR=****", false, true},
      {"AT+CSQ;+CPIN=****;+CREG?", false, true},
      {"ATD**04*****#", false, true},
      {"ATD**042*****#", false, true},
      {"ATD**03*330*****#", false, true},
      {"ATD*33*****#", false, true},
      {"ATD#33*****#", false, true},
      {"ATD*330******11#", false, true},
      {"ATE0D**04*****#", false, true},
      {"AT+CMEE=2;D**04*****#", false, true},
      {"AT+CREG=2;D#331*****#", false, true},
      {"ATE1;D*33*****#", false, true},
      {"ATD*03*330*****#", false, true},
      {"ATD*03******#", false, true},
      // Several pane lines at once: a mask on any of them.
      {"AT+CSQ\r\n********\r\nOK", false, true},
      {"14:05:07.123- ********\r\n14:05:07.123- OK", true, true},
      {"Password:\r\n********", false, true},
      {"Password:\r********", false, true},
      // The Hex pane's echo, whole or its brackets alone.
      {"14:05:07.123- 41 54 2b 43 50 49 4e 3d 2a 2a 2a 2a 0d   *** [AT+CPIN=****]", false, true},
      {"2a 2a 2a 2a 2a 2a 2a 2a 0d   *** [********] ", false, true},
      {"[AT+CPIN=****]", false, true},
      // A login reply: the mask alone, after its prompt, with a stamp.
      {"********", false, true},
      {"Password: ********", false, true},
      {"14:05:07.123- ********", false, true},
      {"              ********", true, true},
      // Sent: passwords, also of asterisks among other bytes or quoted;
      // dial codes of their own '*'; no password field at all.
      {"AT+CACM=\"3333\"", false, false},
      {"AT+CPIN=1234", false, false},
      {"AT+CPIN=*****", false, false},
      {"AT+CGAUTH=1,1,\"user\",\"****\"", false, false},
      {"AT+CPIN=?", false, false},
      {"ATD**04*1111*2222*2222#", false, false},
      {"ATD**03*330*6767*6868*6868#", false, false},
      {"ATD*33*6969#", false, false},
      {"ATD*33**11#", false, false},
      {"ATD**21*0612345678#", false, false},
      {"ATD*#06#", false, false},
      {"AT+CSQ", false, false},
      {"*******", false, false},
      {"note ********", false, false},
  };
  for (const Row& r : rows) {
    ExecuteInput in = In(r.line);
    in.fromLogLine = r.fromLogLine;
    in.passwordPrompt = true;  // not even as the reply to a prompt
    const ExecutePlan p = PlanExecute(in);
    EXPECT_EQ(p.refusal, r.refused ? std::string(kMaskedRefused) : std::string()) << r.line;
    // Says that bytes is empty exactly when the line is refused, so a refused plan holds nothing
    // that could be sent by mistake.
    EXPECT_NE(p.bytes.empty(), !r.refused) << r.line;
  }
}

// The sent command is recorded before the write, so the display has it before the module can echo
// anything back. Clearing comes last.
TEST(RunExecute, StepsInOrderAndShortWriteReported) {
  const ExecutePlan p = PlanExecute(In("ATI"));
  RecordingTarget t;
  EXPECT_TRUE(RunExecute(p, true, true, t));
  EXPECT_EQ(t.calls, (std::vector<std::string>{"log:>>>:  ATI", "hex:" + p.hexEcho, "echo:ATI\r\n", "sent:ATI\r",
                                               "write:ATI\r", "clear"}));

  // "ATI\r" is four bytes, so an error, nothing and two bytes all fall short. There is one write
  // and no retry, then the notice. With both echo arguments false, the hex and local echoes are
  // left out.
  for (int result : {-1, 0, 2}) {
    RecordingTarget s;
    s.writeResult = result;
    EXPECT_FALSE(RunExecute(p, false, false, s));
    EXPECT_EQ(s.calls, (std::vector<std::string>{"log:>>>:  ATI", "sent:ATI\r", "write:ATI\r",
                                                 "notice:" + std::string(kNotSentNotice), "clear"}));
  }
  RecordingTarget e;
  // A plan with nothing to send returns false without a single call: no log line, no notice, and
  // the command line is not cleared.
  EXPECT_FALSE(RunExecute(PlanExecute(In("[50ms]")), true, true, e));
  EXPECT_TRUE(e.calls.empty());
}

TEST(Switches, SetQueryAndIgnore) {
  // The second setting starts true so that the first switch can be seen to leave it alone.
  SwitchSettings s{false, true};
  SwitchResult r = ApplySwitches("@yes@InitialAT@", s);
  EXPECT_TRUE(r.recognised);
  EXPECT_TRUE(s.sendInitialAt);
  EXPECT_TRUE(s.dtrLowHigh);

  // Switches are found anywhere in the line and several may act at once. The settings carry over
  // from step to step, so the query answers 1 from the earlier @yes@. Each setting has its own
  // message slot, and setting a value leaves that slot empty.
  r = ApplySwitches("x@no@dtrLowHigh@ @q@InitialAT@", s);
  EXPECT_TRUE(r.recognised);
  EXPECT_FALSE(s.dtrLowHigh);
  EXPECT_EQ(r.messages[0], "InitialAT: 1 \r\n");
  EXPECT_EQ(r.messages[1], "");

  r = ApplySwitches("@q@dtrLowHigh@", s);
  EXPECT_EQ(r.messages[1], "DTRLowHigh: 0 \r\n");

  // The first switch of a group in table order wins; others stay unread.
  r = ApplySwitches("@no@InitialAT@@yes@InitialAT@", s);
  // @no@ stands first in the text, yet @yes@ holds, so position in the line does not decide.
  EXPECT_TRUE(s.sendInitialAt);

  // Unlike AT commands, switches are matched with their case: this query in other letters is not
  // recognised.
  r = ApplySwitches("AT+CGMI @Q@initialat@", s);
  EXPECT_FALSE(r.recognised);
}

}  // namespace

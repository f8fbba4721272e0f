// The password mask over received and sent lines, as a table fed whole and
// split at every pair of points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PinEchoMask.h"

namespace {

struct Case {
  std::string in;
  std::string out;                  // everything fed
  std::vector<std::string> secrets;  // must never come out
};

using namespace std::string_literals;

const std::vector<Case> kCases = {
    {"AT+CPIN=1234\r\r\nOK\r\n", "AT+CPIN=****\r\r\nOK\r\n", {"1234"}},
    {"at+cPin=1234\n", "at+cPin=****\n", {"1234"}},
    // A PUK and the new PIN.
    {"AT+CPIN=\"12345678\",\"4321\"\r", "AT+CPIN=****\r", {"12345678", "4321"}},
    {"+CME ERROR: 16\r\nAT+CPIN=9876", "+CME ERROR: 16\r\nAT+CPIN=****", {"9876"}},
    {"OK\r\nAT+CPIN=0000\nAT+CP\rAT+CPIN=5555\r", "OK\r\nAT+CPIN=****\nAT+CP\rAT+CPIN=****\r", {"0000", "5555"}},
    {"xAT+CPIN=12\r\n", "xAT+CPIN=****\r\n", {"12"}},
    {"AT+CFUN=1;+CPIN=2468\r", "AT+CFUN=1;+CPIN=****\r", {"2468"}},
    {"++CPIN=1357\n", "++CPIN=****\n", {"1357"}},
    // Blanks a module skips are part of the value.
    {"AT+CPIN= \"2580\"\r", "AT+CPIN=****\r", {"2580"}},
    // Only the value: what follows it on the line and after is shown.
    {"AT+CPIN=1470;+CSQ\r\r\n+CSQ: 20,99\r\n", "AT+CPIN=****;+CSQ\r\r\n+CSQ: 20,99\r\n", {"1470"}},
    {"data +cpin=no line end, 0123 more", "data +cpin=no line end, 0123 more", {}},
    {"+CPIN=7\x1a\x1b", "+CPIN=****\x1a\x1b", {}},
    // A run of digits longer than any PIN is masked only up to the bound.
    {"AT+CPIN=" + std::string(30, '9') + "\r", "AT+CPIN=****" + std::string(30 - CPinEchoMask::kMaxValue, '9') + "\r",
     {}},
    // The other commands that carry a SIM password. PIN2, or PUK2 and the
    // new PIN2:
    {"AT+CPIN2=4826\r\r\nOK\r\n", "AT+CPIN2=****\r\r\nOK\r\n", {"4826"}},
    {"at+cpin2=\"19375284\",\"7391\"\r", "at+cpin2=****\r", {"19375284", "7391"}},
    // The facility stays, the old and the new password go.
    {"AT+CPWD=\"SC\",\"5917\",\"7391\"\r\r\nOK\r\n", "AT+CPWD=\"SC\",****\r\r\nOK\r\n", {"5917", "7391"}},
    {"at+cPwd= \"p2\" ,5917, 7391\r", "at+cPwd= \"p2\" ,****\r", {"5917", "7391"}},
    // The facility and the mode stay, and the class after the password.
    {"AT+CLCK=\"SC\",1,\"2468\"\r\r\nOK\r\n", "AT+CLCK=\"SC\",1,****\r\r\nOK\r\n", {"2468"}},
    {"at+clck=\"AO\",0,5690,7\r", "at+clck=\"AO\",0,****,7\r", {"5690"}},
    {"AT+CLCK=?;+CPIN2=4826\r", "AT+CLCK=?;+CPIN2=****\r", {"4826"}},
    {"AT+CLCK=\"SC\",2;+CPWD=\"AB\",1111,2222;+CSQ\r", "AT+CLCK=\"SC\",2;+CPWD=\"AB\",****;+CSQ\r",
     {"1111", "2222"}},
    {"AT+CLCK=\"SC\",1,+CLCK=\"AI\",1,\"3579\"\r", "AT+CLCK=\"SC\",1,+CLCK=\"AI\",1,****\r", {"3579"}},
    // Not masked: the test and read forms, an empty value, something else
    // that starts alike.
    {"AT+CPIN=?\r\r\n+CPIN: (READY)\r\n", "AT+CPIN=?\r\r\n+CPIN: (READY)\r\n", {}},
    {"AT+CPIN=?7\r", "AT+CPIN=?7\r", {}},
    {"AT+CPIN?\r\r\n+CPIN: SIM PIN\r\n", "AT+CPIN?\r\r\n+CPIN: SIM PIN\r\n", {}},
    {"AT+CPIN=\r\r\nERROR\r\n", "AT+CPIN=\r\r\nERROR\r\n", {}},
    {"AT+C\0PIN=1\r\nAAT\r\n"s, "AT+C\0PIN=1\r\nAAT\r\n"s, {}},
    {"A", "A", {}},
    {"AT+CPIN2?\r\r\n+CPIN2: SIM PIN2\r\n", "AT+CPIN2?\r\r\n+CPIN2: SIM PIN2\r\n", {}},
    {"AT+CPWD=?\r\r\n+CPWD: (\"SC\",8),(\"P2\",8)\r\n", "AT+CPWD=?\r\r\n+CPWD: (\"SC\",8),(\"P2\",8)\r\n", {}},
    {"AT+CLCK=?\r\r\n+CLCK: (\"SC\",\"AO\")\r\n", "AT+CLCK=?\r\r\n+CLCK: (\"SC\",\"AO\")\r\n", {}},
    // A query of a lock carries no password; its answer is shown.
    {"AT+CLCK=\"SC\",2\r\r\n+CLCK: 1\r\n", "AT+CLCK=\"SC\",2\r\r\n+CLCK: 1\r\n", {}},
    {"AT+CLCK=\"SC\",1,\r", "AT+CLCK=\"SC\",1,\r", {}},
    {"AT+CPINX=1234\r+CPWDX=1\r", "AT+CPINX=1234\r+CPWDX=1\r", {}},
};

void ExpectNoSecret(const std::string& out, const std::vector<std::string>& secrets) {
  for (const std::string& s : secrets) EXPECT_EQ(out.find(s), std::string::npos) << s << " in " << out;
}

std::string Feed(CPinEchoMask& m, const std::string& part, const std::vector<std::string>& secrets) {
  std::string out;
  m.Feed(part, out);
  ExpectNoSecret(out, secrets);
  return out;
}

TEST(PinEchoMask, MasksAtEverySplit) {
  for (const Case& c : kCases) {
    for (size_t a = 0; a <= c.in.size(); ++a) {
      for (size_t b = a; b <= c.in.size(); ++b) {
        SCOPED_TRACE(testing::PrintToString(c.in) + " split at " + std::to_string(a) + ", " +
                     std::to_string(b));
        CPinEchoMask m;
        std::string out = Feed(m, c.in.substr(0, a), c.secrets);
        out += Feed(m, c.in.substr(a, b - a), c.secrets);
        out += Feed(m, c.in.substr(b), c.secrets);
        ExpectNoSecret(out, c.secrets);
        EXPECT_EQ(out, c.out);
      }
    }
  }
}

TEST(PinEchoMask, HoldsNothingBack) {
  CPinEchoMask m;
  std::string out;
  m.Feed("OK\r\nAT+CP", out);
  EXPECT_EQ(out, "OK\r\nAT+CP");
  m.Feed("IN=", out);
  m.Feed("?", out);
  EXPECT_EQ(out, "OK\r\nAT+CPIN=?");
}

// A "+CPIN=" that no line end follows does not swallow the stream: every
// later byte comes out, block after block.
TEST(PinEchoMask, StreamAfterAnUnendedPinCommandPasses) {
  CPinEchoMask m;
  std::string out;
  m.Feed("data +cpin=", out);
  const std::string block(1000, 'x');
  for (int i = 0; i < 5; ++i) m.Feed(block, out);
  EXPECT_EQ(out, "data +cpin=" + std::string(5000, 'x'));
}

}  // namespace

// The PIN mask over received lines, as a table fed whole and split at every
// pair of points.
#include <gtest/gtest.h>

#include <string>

#include "PinEchoMask.h"

namespace {

struct Case {
  const char* in;
  const char* out;  // everything fed
  const char* pin;  // must never come out; empty: none
};

const Case kCases[] = {
    {"AT+CPIN=1234\r\r\nOK\r\n", "AT+CPIN=****\r\r\nOK\r\n", "1234"},
    {"at+cPin=1234\n", "at+cPin=****\n", "1234"},
    {"AT+CPIN=\"12345678\",\"4321\"\r", "AT+CPIN=****\r", "4321"},
    {"+CME ERROR: 16\r\nAT+CPIN=9876", "+CME ERROR: 16\r\nAT+CPIN=****", "9876"},
    {"OK\r\nAT+CPIN=0000\nAT+CP\rAT+CPIN=5555\r", "OK\r\nAT+CPIN=****\nAT+CP\rAT+CPIN=****\r", "5555"},
    {"AT+CPIN=?7\r", "AT+CPIN=?****\r", "7"},
    {"xAT+CPIN=12\r\n", "xAT+CPIN=****\r\n", "12"},
    {"AT+CFUN=1;+CPIN=2468\r", "AT+CFUN=1;+CPIN=****\r", "2468"},
    {"++CPIN=1357\n", "++CPIN=****\n", "1357"},
    // Not masked: the test and read forms, an empty value, something else
    // that starts alike.
    {"AT+CPIN=?\r\r\n+CPIN: (READY)\r\n", "AT+CPIN=?\r\r\n+CPIN: (READY)\r\n", ""},
    {"AT+CPIN?\r\r\n+CPIN: SIM PIN\r\n", "AT+CPIN?\r\r\n+CPIN: SIM PIN\r\n", ""},
    {"AT+CPIN=\r\r\nERROR\r\n", "AT+CPIN=\r\r\nERROR\r\n", ""},
    {"AT+C\0PIN=1\r\nAAT\r\n", "AT+C\0PIN=1\r\nAAT\r\n", ""},
    {"A", "A", ""},
};

std::string Feed(CPinEchoMask& m, const std::string& part, const char* pin) {
  std::string out;
  m.Feed(part, out);
  if (*pin) {
    EXPECT_EQ(out.find(pin), std::string::npos) << out;
  }
  return out;
}

TEST(PinEchoMask, MasksAtEverySplit) {
  auto str = [](const char* s, size_t n) { return std::string(s, n); };
  struct Sized {
    std::string in, out;
    const char* pin;
  };
  std::vector<Sized> cases;
  for (const Case& c : kCases) cases.push_back({c.in, c.out, c.pin});
  // The NUL case, with its bytes after the NUL.
  cases[10] = {str("AT+C\0PIN=1\r\nAAT\r\n", 17), str("AT+C\0PIN=1\r\nAAT\r\n", 17), ""};

  for (const Sized& c : cases) {
    for (size_t a = 0; a <= c.in.size(); ++a) {
      for (size_t b = a; b <= c.in.size(); ++b) {
        SCOPED_TRACE(testing::PrintToString(c.in) + " split at " + std::to_string(a) + ", " +
                     std::to_string(b));
        CPinEchoMask m;
        std::string out = Feed(m, c.in.substr(0, a), c.pin);
        out += Feed(m, c.in.substr(a, b - a), c.pin);
        out += Feed(m, c.in.substr(b), c.pin);
        if (*c.pin) {
          EXPECT_EQ(out.find(c.pin), std::string::npos);
        }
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

}  // namespace

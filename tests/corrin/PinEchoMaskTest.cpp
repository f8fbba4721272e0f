// The password mask over received and sent lines, as a table fed whole and
// split at every pair of points.
#include <gtest/gtest.h>

#include <algorithm>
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

const std::string kThirtyDigits = "123456789012345678901234567890";
const std::string kLongWord(100, 'k');

const std::vector<Case> kCases = {
    {"AT+CPIN=1234\r\r\nOK\r\n", "AT+CPIN=****\r\r\nOK\r\n", {"1234"}},
    {"at+cPin=1234\n", "at+cPin=****\n", {"1234"}},
    // A PUK and the new PIN.
    {"AT+CPIN=\"12345678\",\"4321\"\r", "AT+CPIN=****\r", {"12345678", "4321"}},
    {"AT+CPIN=\"PUKabcd\",\"NEWpin\"\r", "AT+CPIN=****\r", {"PUKabcd", "NEWpin"}},
    {"+CME ERROR: 16\r\nAT+CPIN=9876", "+CME ERROR: 16\r\nAT+CPIN=****", {"9876"}},
    {"OK\r\nAT+CPIN=0000\nAT+CP\rAT+CPIN=5555\r", "OK\r\nAT+CPIN=****\nAT+CP\rAT+CPIN=****\r", {"0000", "5555"}},
    {"xAT+CPIN=12\r\n", "xAT+CPIN=****\r\n", {"12"}},
    {"AT+CFUN=1;+CPIN=2468\r", "AT+CFUN=1;+CPIN=****\r", {"2468"}},
    {"++CPIN=1357\n", "++CPIN=****\n", {"1357"}},
    // Blanks and tabs around the '=' are skipped by a module; those in
    // front of a password tell nothing and are shown.
    {"AT+CPIN =4321\r", "AT+CPIN =****\r", {"4321"}},
    {"AT+CPIN= \"2580\"\r", "AT+CPIN= ****\r", {"2580"}},
    {"AT+CLCK = \"SC\",1,\"9876\"\r", "AT+CLCK = \"SC\",1,****\r", {"9876"}},
    {"AT+CPWD\t=\t\"SC\" ,\t\"p@ss word;1\",x9z\r", "AT+CPWD\t=\t\"SC\" ,\t****\r", {"p@ss word;1", "x9z"}},
    // A password is masked whole, whatever it holds and however long; the
    // mask is as long for every one.
    {"AT+CPWD=\"SC\",\"ab12\",\"cd34\"\r", "AT+CPWD=\"SC\",****\r", {"ab12", "cd34"}},
    {"AT+CLCK=\"AO\",1,\"ab12\"\r", "AT+CLCK=\"AO\",1,****\r", {"ab12"}},
    {"at+cpwd=\"PN\",\"1234567890123456\",\"6543210987654321\"\r", "at+cpwd=\"PN\",****\r",
     {"1234567890123456", "6543210987654321"}},
    {"AT+CPIN=" + kThirtyDigits + "\r", "AT+CPIN=****\r", {kThirtyDigits}},
    {"AT+CPIN=\"" + kLongWord + "\"\r\r\nOK\r\n", "AT+CPIN=****\r\r\nOK\r\n", {kLongWord}},
    // Unquoted: to the next field's comma or the next command's semicolon;
    // blanks inside are the module's to skip. Quoted: commas and semicolons
    // inside are the password's.
    {"AT+CPIN=12 34\r", "AT+CPIN=****\r", {"12 34"}},
    {"at+clck=\"SC\",1,s3cr3t;+CSQ\r", "at+clck=\"SC\",1,****;+CSQ\r", {"s3cr3t"}},
    {"AT+CLCK=\"AB\",0,\"pa,ss;wd\",7\r", "AT+CLCK=\"AB\",0,****,7\r", {"pa,ss;wd"}},
    {"AT+CLCK=\"S,C\",1,\"zz99\"\r", "AT+CLCK=\"S,C\",1,****\r", {"zz99"}},
    // A quote left open runs to the line end.
    {"AT+CPWD=\"SC\",\"abc\r\nOK\r\n", "AT+CPWD=\"SC\",****\r\nOK\r\n", {"abc"}},
    // Only the value: what follows it on the line and after is shown.
    {"AT+CPIN=1470;+CSQ\r\r\n+CSQ: 20,99\r\n", "AT+CPIN=****;+CSQ\r\r\n+CSQ: 20,99\r\n", {"1470"}},
    {"data +cpin=no line end, 0123 more", "data +cpin=****", {"no line end", "0123 more"}},
    // A module skips control bytes inside a command line: they are the
    // password's too.
    {"+CPIN=7\x1a\x1b" "8\r\n", "+CPIN=****\r\n", {"8"}},
    // The other commands that carry a SIM password. PIN2, or PUK2 and the
    // new PIN2:
    {"AT+CPIN2=4826\r\r\nOK\r\n", "AT+CPIN2=****\r\r\nOK\r\n", {"4826"}},
    {"at+cpin2=\"19375284\",\"7391\"\r", "at+cpin2=****\r", {"19375284", "7391"}},
    // The facility stays, the old and the new password go.
    {"AT+CPWD=\"SC\",\"5917\",\"7391\"\r\r\nOK\r\n", "AT+CPWD=\"SC\",****\r\r\nOK\r\n", {"5917", "7391"}},
    {"at+cPwd= \"p2\" ,5917, 7391\r", "at+cPwd= \"p2\" ,****\r", {"5917", "7391"}},
    {"AT+CPWD=\"SC\",,\"8080\"\r", "AT+CPWD=\"SC\",,****\r", {"8080"}},
    // The facility and the mode stay, and the class after the password.
    {"AT+CLCK=\"SC\",1,\"2468\"\r\r\nOK\r\n", "AT+CLCK=\"SC\",1,****\r\r\nOK\r\n", {"2468"}},
    {"at+clck=\"AO\",0,5690,7\r", "at+clck=\"AO\",0,****,7\r", {"5690"}},
    {"AT+CLCK=?;+CPIN2=4826\r", "AT+CLCK=?;+CPIN2=****\r", {"4826"}},
    {"AT+CLCK=\"SC\",2;+CPWD=\"AB\",1111,2222;+CSQ\r", "AT+CLCK=\"SC\",2;+CPWD=\"AB\",****;+CSQ\r",
     {"1111", "2222"}},
    {"AT+CLCK=\"SC\",1;+CLCK=\"AI\",1,\"3579\"\r", "AT+CLCK=\"SC\",1;+CLCK=\"AI\",1,****\r", {"3579"}},
    // The PIN2 of the charge counters: the accumulated-meter reset, its
    // maximum, the price per unit. The value and the currency stay.
    {"AT+CACM=\"3333\"\r\r\nOK\r\n", "AT+CACM=****\r\r\nOK\r\n", {"3333"}},
    {"at+cacm = 3333\r", "at+cacm = ****\r", {"3333"}},
    {"AT+CAMM=\"0000FF\",\"4444\"\r\r\nOK\r\n", "AT+CAMM=\"0000FF\",****\r\r\nOK\r\n", {"4444"}},
    {"AT+CAMM = \"00,0FF\" , 4444;+CACM?\r", "AT+CAMM = \"00,0FF\" , ****;+CACM?\r", {"4444"}},
    {"AT+CPUC=\"EUR\",\"0.10\",\"5151\"\r\r\nOK\r\n", "AT+CPUC=\"EUR\",\"0.10\",****\r\r\nOK\r\n", {"5151"}},
    {"at+cpuc=\"GBP\",\"2.5\",51 51\r", "at+cpuc=\"GBP\",\"2.5\",****\r", {"51 51"}},
    // A context's login password; the user name stays.
    {"AT+CGAUTH=1,1,\"user\",\"pw6161\"\r\r\nOK\r\n", "AT+CGAUTH=1,1,\"user\",****\r\r\nOK\r\n", {"pw6161"}},
    {"at+cg auth= 1 ,2, \"us;er\" ,pw6161\r", "at+cg auth= 1 ,2, \"us;er\" ,****\r", {"pw6161"}},
    {"AT+CGAUTH=1,1,\"u\",\"p,w\";+CGACT=1,1\r", "AT+CGAUTH=1,1,\"u\",****;+CGACT=1,1\r", {"p,w"}},
    // The PIN and PIN2 changed or unblocked by a service code: every field
    // after the code to its '#', a semicolon or the line end.
    {"ATD**04*1111*2222*2222#\r\r\nOK\r\n", "ATD**04*****#\r\r\nOK\r\n", {"1111", "2222"}},
    {"atd**042*3434*5656*5656#;\r", "atd**042*****#;\r", {"3434", "5656"}},
    {"ATD **05*12345678*7878*7878#\r", "ATD **05*****#\r", {"12345678", "7878"}},
    {"ATDT**052*87654321*9090*9090\r\r\nERROR\r\n", "ATDT**052*****\r\r\nERROR\r\n",
     {"87654321", "9090"}},
    {"AAT d * * 0 4 * 1212*3434;+CSQ\r", "AAT d * * 0 4 * ****;+CSQ\r", {"1212", "3434"}},
    // The PIN2 of the fixed-dialling phonebook; the storage stays.
    {"AT+CPBS=\"FD\",\"9191\"\r\r\nOK\r\n", "AT+CPBS=\"FD\",****\r\r\nOK\r\n", {"9191"}},
    {"at+cpbs = \"FD\" , 9191;+CPBR=1\r", "at+cpbs = \"FD\" , ****;+CPBR=1\r", {"9191"}},
    // The phone lock code of a master reset.
    {"AT+CMAR=\"9292\"\r\r\nOK\r\n", "AT+CMAR=****\r\r\nOK\r\n", {"9292"}},
    {"at+cmar = 9292\r", "at+cmar = ****\r", {"9292"}},
    // The barring password changed by a service code: the old and the new
    // twice, for the barring code named or for all.
    {"ATD**03*330*6767*6868*6868#\r\r\nOK\r\n", "ATD**03*330*****#\r\r\nOK\r\n", {"6767", "6868"}},
    {"atd**03**6767*6868*6868#\r", "atd**03******#\r", {"6767", "6868"}},
    {"ATD**03*35*6767*6868*6868;\r", "ATD**03*35*****;\r", {"6767", "6868"}},
    // Call barring set, cleared or asked with its password; the service
    // class after it stays.
    {"ATD*33*6969#\r\r\nOK\r\n", "ATD*33*****#\r\r\nOK\r\n", {"6969"}},
    {"ATD#33*6969#\r", "ATD#33*****#\r", {"6969"}},
    {"ATD*#33*6969#\r", "ATD*#33*****#\r", {"6969"}},
    {"ATD*330*6969*11#\r", "ATD*330******11#\r", {"6969"}},
    {"atd *331*6969#;\r", "atd *331*****#;\r", {"6969"}},
    {"ATD#332*6969*11#\r", "ATD#332******11#\r", {"6969"}},
    {"ATD*333*6969#\r", "ATD*333*****#\r", {"6969"}},
    {"ATDT*35*6969#\r", "ATDT*35*****#\r", {"6969"}},
    {"ATD##351*6969#\r", "ATD##351*****#\r", {"6969"}},
    {"ATD**353*6969#\r", "ATD**353*****#\r", {"6969"}},
    {"ATD * 3 3 * 69 69 #\r", "ATD * 3 3 * ****#\r", {"69 69"}},
    // Basic commands in front of the dial.
    {"ATE0D**04*9797*9898*9898#\r\r\nOK\r\n", "ATE0D**04*****#\r\r\nOK\r\n", {"9797", "9898"}},
    {"at&f e1 V1 S7=60 &D2 d#33*6969#\r", "at&f e1 V1 S7=60 &D2 d#33*****#\r", {"6969"}},
    // A dial, or a command, after another command and a ';' on one line;
    // a ';' inside a string parts nothing, and what is no password there
    // (a string's text, a service class, a voice call's ';') stays.
    {"AT+CMEE=2;D**04*4549*5660*5660#\r\r\nOK\r\n", "AT+CMEE=2;D**04*****#\r\r\nOK\r\n", {"4549", "5660"}},
    {"AT+CREG=2;D#331*3136*11#;+CLCK=\"AO\",2\r", "AT+CREG=2;D#331******11#;+CLCK=\"AO\",2\r", {"3136"}},
    {"ATE1;D*33*3135#\rATE1;D0612345678;\r", "ATE1;D*33*****#\rATE1;D0612345678;\r", {"3135"}},
    {"at+cmee=2; e1 ;dT *33*3135#;\r", "at+cmee=2; e1 ;dT *33*****#;\r", {"3135"}},
    {"AT;D**042*4549*5660*5660#\r", "AT;D**042*****#\r", {"4549", "5660"}},
    {"AT+CPIN=1470;D**04*4549*5660*5660#\r", "AT+CPIN=****;D**04*****#\r", {"1470", "4549", "5660"}},
    {"AT+CPBW=1,\"0612\",129,\"a;b\";D**04*4549*5660*5660#\r",
     "AT+CPBW=1,\"0612\",129,\"a;b\";D**04*****#\r", {"4549", "5660"}},
    {"AT+CPBW=1,\"0612\",129,\"+CPIN=1;D*33*1#\";+CPIN=4549\r",
     "AT+CPBW=1,\"0612\",129,\"+CPIN=1;D*33*1#\";+CPIN=****\r", {"4549"}},
    // The barring password's change registered with one star.
    {"ATD*03*330*4141*4242*4242#\r\r\nOK\r\n", "ATD*03*330*****#\r\r\nOK\r\n", {"4141", "4242"}},
    {"atd*03**4141*4242*4242#\r", "atd*03******#\r", {"4141", "4242"}},
    {"AT+CMEE=2;D*03*35*4141*4242*4242#\r", "AT+CMEE=2;D*03*35*****#\r", {"4141", "4242"}},
    // Not masked: the test and read forms, an empty value, something else
    // that starts alike.
    {"AT+CPIN=?\r\r\n+CPIN: (READY)\r\n", "AT+CPIN=?\r\r\n+CPIN: (READY)\r\n", {}},
    {"AT+CPIN = ?\r", "AT+CPIN = ?\r", {}},
    {"AT+CPIN=?7\r", "AT+CPIN=?7\r", {}},
    {"AT+CPIN?\r\r\n+CPIN: SIM PIN\r\n", "AT+CPIN?\r\r\n+CPIN: SIM PIN\r\n", {}},
    {"AT+CPIN ?\r", "AT+CPIN ?\r", {}},
    {"AT+CPIN=\r\r\nERROR\r\n", "AT+CPIN=\r\r\nERROR\r\n", {}},
    {"AT+C\0PIN=1\r\nAAT\r\n"s, "AT+C\0PIN=1\r\nAAT\r\n"s, {}},
    {"A", "A", {}},
    {"AT+CPIN2?\r\r\n+CPIN2: SIM PIN2\r\n", "AT+CPIN2?\r\r\n+CPIN2: SIM PIN2\r\n", {}},
    {"AT+CPWD=?\r\r\n+CPWD: (\"SC\",8),(\"P2\",8)\r\n", "AT+CPWD=?\r\r\n+CPWD: (\"SC\",8),(\"P2\",8)\r\n", {}},
    {"AT+CPWD =?\r", "AT+CPWD =?\r", {}},
    {"AT+CLCK=?\r\r\n+CLCK: (\"SC\",\"AO\")\r\n", "AT+CLCK=?\r\r\n+CLCK: (\"SC\",\"AO\")\r\n", {}},
    {"AT+CLCK= ?\r", "AT+CLCK= ?\r", {}},
    // A query of a lock carries no password; its answer is shown.
    {"AT+CLCK=\"SC\",2\r\r\n+CLCK: 1\r\n", "AT+CLCK=\"SC\",2\r\r\n+CLCK: 1\r\n", {}},
    {"AT+CLCK=\"SC\",1,\r", "AT+CLCK=\"SC\",1,\r", {}},
    {"AT+CLCK=\"SC\",1,,7\r", "AT+CLCK=\"SC\",1,,7\r", {}},
    {"AT+CPINX=1234\r+CPWDX=1\r", "AT+CPINX=1234\r+CPWDX=1\r", {}},
    {"AT+CACM?\r\r\n+CACM: \"000A2F\"\r\n", "AT+CACM?\r\r\n+CACM: \"000A2F\"\r\n", {}},
    {"AT+CACM=?\r", "AT+CACM=?\r", {}},
    {"AT+CACM=\r", "AT+CACM=\r", {}},
    {"AT+CAMM = ?\r", "AT+CAMM = ?\r", {}},
    {"AT+CPUC?\r\r\n+CPUC: \"EUR\",\"0.10\"\r\n", "AT+CPUC?\r\r\n+CPUC: \"EUR\",\"0.10\"\r\n", {}},
    {"AT+CGAUTH=1,1,\"user\"\r", "AT+CGAUTH=1,1,\"user\"\r", {}},
    {"AT+CGAUTH?\r\r\n+CGAUTH: 1,1,\"user\"\r\n", "AT+CGAUTH?\r\r\n+CGAUTH: 1,1,\"user\"\r\n", {}},
    // Other dial strings: a number, the IMEI code, a forwarding code, an
    // empty code, a code that only starts alike.
    {"ATD+393331234567;\r", "ATD+393331234567;\r", {}},
    {"ATD*#06#\r\r\n356938035643809\r\n", "ATD*#06#\r\r\n356938035643809\r\n", {}},
    {"ATD**21*0612345678#\r", "ATD**21*0612345678#\r", {}},
    {"ATD**04*#\r", "ATD**04*#\r", {}},
    {"ATD**043*1111#\rATD*04*1111#\rATI\r", "ATD**043*1111#\rATD*04*1111#\rATI\r", {}},
    // No password: the storage alone, the read and test forms, a barring
    // asked or set without one, codes that only start alike, a '&D'
    // (the DTR mode) in front of a code.
    {"AT+CPBS=\"SM\"\r", "AT+CPBS=\"SM\"\r", {}},
    {"AT+CPBS?\r\r\n+CPBS: \"FD\",10,250\r\n", "AT+CPBS?\r\r\n+CPBS: \"FD\",10,250\r\n", {}},
    {"AT+CPBS=?\r", "AT+CPBS=?\r", {}},
    {"AT+CMAR=?\r", "AT+CMAR=?\r", {}},
    {"ATD*#33#\r", "ATD*#33#\r", {}},
    {"ATD*33**11#\r", "ATD*33**11#\r", {}},
    {"ATD*34*1234#\rATD*3301*1234#\rATD*21*0612345678#\r", "ATD*34*1234#\rATD*3301*1234#\rATD*21*0612345678#\r", {}},
    {"AT&D*33*1234#\r", "AT&D*33*1234#\r", {}},
    {"ATE0+D**04*1234#\r", "ATE0+D**04*1234#\r", {}},
};

// No secret, and no four bytes of one in a row (a tail let through).
void ExpectNoSecret(const std::string& out, const std::vector<std::string>& secrets) {
  for (const std::string& s : secrets) {
    const size_t n = std::min<size_t>(4, s.size());
    for (size_t at = 0; at + n <= s.size(); ++at)
      EXPECT_EQ(out.find(s.substr(at, n)), std::string::npos) << s << " in " << out;
  }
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

// A "+CPIN=" that no line end follows does not swallow the stream: past
// the longest command line every later byte comes out, block after block;
// a value as long as that is masked whole.
TEST(PinEchoMask, StreamAfterAnUnendedPinCommandPasses) {
  CPinEchoMask m;
  std::string out;
  m.Feed("data +cpin=", out);
  const std::string block(1000, 'x');
  for (int i = 0; i < 5; ++i) m.Feed(block, out);
  EXPECT_EQ(out, "data +cpin=****" + std::string(5000 - CPinEchoMask::kMaxValue, 'x'));

  out.clear();
  m.Feed("\r\nAT+CPWD=\"SC\",\"" + std::string(CPinEchoMask::kMaxValue - 2, 'y') + "\"\r\nOK\r\n", out);
  EXPECT_EQ(out, "\r\nAT+CPWD=\"SC\",****\r\nOK\r\n");
}

}  // namespace

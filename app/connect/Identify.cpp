#include "Identify.h"

#include <algorithm>
#include <cctype>

#include "IdentParse.h"
#include "Mnc.h"
#include "ResultWait.h"
#include "Unsolicited.h"

using namespace ident;

namespace {

constexpr int kMaxRead = 1023;
constexpr uint32_t kQueryMs = 2000;
constexpr uint32_t kTestMs = 1000;
constexpr uint32_t kSettleMs = 50;

enum class Outcome { Timeout, First, Second };

struct StepAnswer {
  Outcome outcome = Outcome::Timeout;
  bool read = false;     // an answer was read and shown
  std::string answer;
};

// Reads the answer and shows exactly the bytes read.
bool ReadAndShow(IAtLink& link, IEchoSink* sink, std::string& answer) {
  link.SleepMs(kSettleMs);
  if (link.RxAvailable() <= 0) return false;
  link.Read(answer, kMaxRead);
  Echo(sink, answer);
  return !answer.empty();
}

// The exchange every cellular query uses. second empty: a plain WaitFor.
// readSecond: an answer to the second text is read and shown (else dropped).
StepAnswer CellularStep(IAtLink& link, IEchoSink* sink, std::string_view command,
                        const WaitText& first, const WaitText& second = {},
                        bool readSecond = true, bool readFirst = true) {
  StepAnswer s;
  link.Write(command);
  bool secondMatched = false;
  int r = WaitForEitherText(link, first, second, kQueryMs, &secondMatched);
  if (r < 0) {
    std::string scratch;
    link.Read(scratch, kMaxRead);  // dropped unshown
    link.RxFlush();
    return s;
  }
  s.outcome = secondMatched ? Outcome::Second : Outcome::First;
  if ((secondMatched && !readSecond) || (!secondMatched && !readFirst)) {
    link.RxFlush();
    return s;
  }
  s.read = ReadAndShow(link, sink, s.answer);
  link.RxFlush();
  return s;
}

// One Bluetooth or Wi-Fi identity query: WaitFor, read, slice, flush.
// "ATI1\r\r\nOK\r\n": the final result alone is no value.
void IdentityQuery(IAtLink& link, IEchoSink* sink, std::string_view command,
                   const WaitText& ok, size_t cutFrom, size_t textAt,
                   std::optional<std::string>& out, bool numeric = false) {
  link.Write(command);
  if (WaitForText(link, ok, kQueryMs) >= 0) {
    std::string answer;
    if (ReadAndShow(link, sink, answer)) {
      std::string text = Slice(answer, cutFrom, textAt);
      out = IsNoValue(text, numeric) ? std::string() : std::move(text);
    }
  }
  link.RxFlush();
}

// The offset of a step's text, counted from the command's echo and past
// unsolicited lines: a "+CREG: 1" that came just before the echo, or the cut
// end of the previous answer, must not move the text the step reads.
size_t At(const StepAnswer& s, std::string_view command, size_t offset, bool numeric) {
  return AnswerOffset(s.answer, command, offset, numeric);
}

// "AT+NMAC=?\r\r\nOK\r\n": the result code alone is no address.
std::optional<std::string> Address(std::string text, bool numeric) {
  return IsNoValue(text, numeric) ? std::string() : std::move(text);
}

std::string Upper(std::string_view s) {
  std::string u(s);
  std::transform(u.begin(), u.end(), u.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return u;
}

bool Contains(std::string_view hay, std::string_view needle) {
  return hay.find(needle) != std::string_view::npos;
}

}  // namespace

bool IdentifyBluetoothModule(IAtLink& link, IEchoSink* sink, bool& makerIsOwn) {
  link.Write("ati4\r");
  bool refused = false;
  if (link.WaitForEither("OK", "ERROR", kTestMs, &refused) < 0 || refused) {
    link.RxFlush();
    return false;
  }
  std::string answer;
  if (!ReadAndShow(link, sink, answer)) {
    link.RxFlush();
    return false;
  }
  std::string_view t = TailFromLineEnd(answer, 4);
  if ((!Contains(t, "Brannick") && !Contains(t, "Zarel")) || Contains(t, "GT457k")) {
    link.RxFlush();
    return false;
  }
  link.RxFlush();
  link.SleepMs(kSettleMs);
  link.Write("ati6\r");
  refused = false;
  if (link.WaitForEither("OK", "ERROR", kTestMs, &refused) < 0) {
    link.RxFlush();
    return false;
  }
  // A refusal stays in the ring: the Wi-Fi test that follows sees it.
  if (refused) return false;
  answer.clear();
  if (!ReadAndShow(link, sink, answer)) return false;
  t = TailFromLineEnd(answer, 4);
  if (Contains(t, "Brannick")) {
    makerIsOwn = false;
    return true;
  }
  if (Contains(t, "Zarel")) {
    makerIsOwn = true;
    return true;
  }
  return false;
}

bool IdentifyWifiModule(IAtLink& link, IEchoSink* sink, bool& makerIsOwn, bool numeric) {
  link.Write("ATI0\r");
  bool refused = false;
  int r = WaitForEitherText(link, OkWait(numeric),
                            numeric ? ErrorWait(true) : WaitText::Plain("ERROR"), kTestMs,
                            &refused);
  if (r < 0) {
    link.RxFlush();
    return false;
  }
  if (refused) return false;
  std::string answer;
  if (!ReadAndShow(link, sink, answer)) return false;
  std::string t = Upper(TailFromLineEnd(answer, numeric ? 3 : 4));
  if ((!Contains(t, "PELLWICK") && !Contains(t, "ZAREL")) || Contains(t, "GT457K")) return false;
  makerIsOwn = Contains(t, "ZAREL");
  return true;
}

bool ReadWifiIdentity(IAtLink& link, IEchoSink* sink, IdentityTexts& texts, bool numeric) {
  const WaitText ok = OkWait(numeric);
  std::string answer;

  link.Write("AT+NMAC=?\r");
  if (WaitForText(link, ok, kQueryMs) >= 0) {
    if (ReadAndShow(link, sink, answer)) texts.address = Address(Slice(answer, 11, 12), numeric);
    link.RxFlush();
  } else {
    link.RxFlush();
    link.Write("AT+WNI=0\r");
    if (WaitForText(link, ok, kQueryMs) >= 0 && ReadAndShow(link, sink, answer)) {
      if (Slice(answer, 10, 11).rfind("+WNI:1", 0) == 0) {
        link.Write("AT+WMACG=1\r");
        std::string mac;
        if (WaitForText(link, ok, kQueryMs) >= 0 && ReadAndShow(link, sink, mac))
          texts.address = Address(Slice(mac, 12, 20), numeric);
      }
    }
    link.RxFlush();
  }

  IdentityQuery(link, sink, "ATI1\r", ok, 7, 7, texts.model, numeric);
  IdentityQuery(link, sink, "ATI2\r", ok, 7, 7, texts.firmware, numeric);
  return true;
}

void ReadBluetoothIdentity(IAtLink& link, IEchoSink* sink, IdentityTexts& texts) {
  const WaitText ok = WaitText::Plain("OK");  // both result forms
  IdentityQuery(link, sink, "AT+BOAD\r", ok, 10, 10, texts.address);
  IdentityQuery(link, sink, "ATI0\r", ok, 7, 7, texts.model);
  IdentityQuery(link, sink, "ATI3\r", ok, 7, 7, texts.firmware);
}

IdentityTexts IdentifyModule(IAtLink& link, IEchoSink* sink, const IdentifyOptions& opt,
                             ModuleIdentity& ident, int& swPkgVSupported) {
  ident = ModuleIdentity{};
  IdentityTexts texts;
  const bool num = opt.numeric;
  const bool echo = !opt.echoError;
  const WaitText ok = OkWait(num);
  const WaitText err = ErrorWait(num);

  bool makerIsOwn = false;
  ident.bluetooth = IdentifyBluetoothModule(link, sink, makerIsOwn);
  if (ident.bluetooth) {
    ReadBluetoothIdentity(link, sink, texts);
    texts.manufacturer = makerIsOwn ? "Zarel" : "Brannick";
    return texts;
  }
  ident.wifi = IdentifyWifiModule(link, sink, makerIsOwn, num);
  if (ident.wifi) {
    ReadWifiIdentity(link, sink, texts, num);
    texts.manufacturer = makerIsOwn ? "Zarel" : "Pellwick";
    if (!makerIsOwn) return texts;
  }

  link.RxFlush();

  // The +YLC state decides which queries follow.
  std::optional<int> ylc;
  StepAnswer s = CellularStep(link, sink, "AT+YLC?\r", ok, err);
  if (s.outcome == Outcome::First && s.read && echo) ylc = ParseYlc(s.answer, At(s, "AT+YLC?\r", 10, num));

  if (!ylc) {
    s = CellularStep(link, sink, "AT+CGSN\r", ok);
    if (s.read) {
      std::optional<std::string> imei =
          echo ? std::optional<std::string>(PrefixedText(s.answer, At(s, "AT+CGSN\r", num ? 8 : 10, num), "+CGSN:", num))
               : DigitRule(WithoutUnsolicitedLines(s.answer, num), num);
      if (imei) {
        *imei = TrimBlanks(*imei);
        ident.imei = Cut(*imei, kImeiWidth);
        texts.imei = echo ? *imei : ident.imei;
      }
    }

    s = CellularStep(link, sink, "AT#CIMI\r", ok, err);
    if (s.outcome == Outcome::First && s.read && echo) {
      std::string imsi = PrefixedText(s.answer, At(s, "AT#CIMI\r", num ? 8 : 10, num), "#CIMI:", num);
      ident.imsi = Cut(imsi, kImsiWidth);
      ident.mccMnc = imsi.substr(0, std::min<size_t>(imsi.size(), IsThreeDigitMnc(imsi) ? 6 : 5));
    }

    s = CellularStep(link, sink, "AT+CCID\r", ok, err);
    if (s.outcome == Outcome::First && s.read && echo)
      ident.iccid = Cut(PrefixedText(s.answer, At(s, "AT+CCID\r", num ? 8 : 10, num), "+CCID:", num), kIccidWidth);

    // Without echo the band list counts as refused: dropped unread.
    s = CellularStep(link, sink, "AT#BND=?\r", WaitText::Plain("BND: "),
                     WaitText::Plain("ERROR"), false, echo);
    if (s.outcome == Outcome::First && s.read)
      ident.bandList =
          Cut(PrefixedText(s.answer, At(s, "AT#BND=?\r", num ? 9 : 11, num), "#BND:", num), kBandListWidth);

    if (!ident.bandList.empty()) {
      s = CellularStep(link, sink, "AT#BND?\r", WaitText::Plain("#BND: "));
      if (s.read)
        ident.band = Cut(PrefixedText(s.answer, At(s, "AT#BND?\r", num ? 8 : 10, num), "#BND:", num), kBandWidth);
    }

    s = CellularStep(link, sink, "AT+CGMI\r", ok);
    if (s.read) {
      if (echo)
        texts.manufacturer = PrefixedText(s.answer, At(s, "AT+CGMI\r", num ? 8 : 10, num), "+CGMI:", num);
      else if (auto t = OkRule(WithoutUnsolicitedLines(s.answer, num)))
        texts.manufacturer = *t;
    }
  }

  s = CellularStep(link, sink, "AT+CGMM\r", ok);
  if (s.read) {
    if (echo)
      texts.model = ParseModel(s.answer, At(s, "AT+CGMM\r", (ylc || num) ? 8 : 10, num), num);
    else if (auto t = OkRule(WithoutUnsolicitedLines(s.answer, num)))
      texts.model = *t;
  }

  if (ylc == 1) return texts;

  swPkgVSupported = 0;
  s = CellularStep(link, sink, "AT#SWPKGV\r", ok, num ? err : WaitText::Plain("ERROR"), false);
  if (s.outcome == Outcome::First) {
    swPkgVSupported = 1;
    if (s.read && echo && !ylc) {
      std::string fw = ParseSwPackage(s.answer, At(s, "AT#SWPKGV\r", num ? 10 : 12, num), num);
      ident.fwRelease = Cut(fw, kFwReleaseWidth);
      texts.firmware = fw;
    }
  } else if (s.outcome == Outcome::Second) {
    s = CellularStep(link, sink, "AT+CGMR\r", ok);
    if (s.read) {
      std::optional<std::string> fw;
      if (echo)
        fw = ParseRevision(s.answer, At(s, "AT+CGMR\r", (ylc == 0 || !num) ? 10 : 8, num), num);
      else
        fw = OkRule(WithoutUnsolicitedLines(s.answer, num));
      if (fw) {
        ident.fwRelease = Cut(*fw, kFwReleaseWidth);
        texts.firmware = *fw;
      }
    }
  }
  return texts;
}

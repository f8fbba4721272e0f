#include "SmsInbox.h"

#include <cctype>

#include "AnswerFields.h"
#include "Unsolicited.h"

namespace {

struct Step {
  const char* command;
  uint32_t ms;
  const char* timeoutText;
  bool errorStops;  // the answer is needed to go on
};

// The service centre is asked as the store is opened; reading does not need
// its answer, so a module that refuses it still lists its messages.
constexpr Step kSteps[] = {
    {"AT+CPMS=\"SM\"\r", 3000, "Error serial no response to message storage setting", true},
    {"AT+CSCA?\r", 3000, "Error serial no response to service centre", false},
    {"AT+CMGF=0\r", 3000, "Error setting sms text mode", true},
    {"AT+CMGL=4\r", 15000, "Error getting list sms", true},
};
constexpr uint32_t kPauseMs = 100;
constexpr uint32_t kDeleteMs = 4000;

bool HexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

bool HexLine(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!HexDigit(c)) return false;
  return true;
}

// The next non-empty line at pos (lines end at CR or LF); pos moves past it.
std::string_view NextLine(std::string_view text, size_t& pos) {
  const size_t n = text.size();
  for (;;) {
    while (pos < n && (text[pos] == '\r' || text[pos] == '\n')) ++pos;
    if (pos >= n) return {};
    size_t end = pos;
    while (end < n && text[end] != '\r' && text[end] != '\n') ++end;
    std::string_view line = TrimBlanks(text.substr(pos, end - pos));
    pos = end;
    if (!line.empty()) return line;
  }
}

// "+CMGL: <index>,<stat>,[<alpha>,]<length>": index and stat, or false when
// the line is not such a header (a text-mode entry, another answer).
bool ParseHeader(std::string_view line, int& index, std::string& status) {
  constexpr std::string_view kTag = "+CMGL:";
  if (line.substr(0, kTag.size()) != kTag) return false;
  std::string_view rest = line.substr(kTag.size());
  const size_t c1 = rest.find(',');
  if (c1 == std::string_view::npos) return false;
  const std::string_view idx = TrimBlanks(rest.substr(0, c1));
  rest = rest.substr(c1 + 1);
  const size_t c2 = rest.find(',');
  if (c2 == std::string_view::npos) return false;
  const std::string_view stat = TrimBlanks(rest.substr(0, c2));
  rest = rest.substr(c2 + 1);
  // The length is the last field; what stands before it is the alpha
  // field, which may itself hold commas when quoted.
  const size_t last = rest.rfind(',');
  const std::string_view length = TrimBlanks(last == std::string_view::npos ? rest : rest.substr(last + 1));
  if (!AllDigits(idx, 5) || !AllDigits(stat, 1) || !AllDigits(length, 3)) return false;
  index = 0;
  for (char c : idx) index = index * 10 + (c - '0');
  status.assign(stat);
  return true;
}

// Hex digits in upper case, as the codec reads the SMSC length octet.
std::string UpperHex(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  return u;
}

std::string DecodeProblem(int result) {
  const char* why;
  switch (result) {
    case CSmsPdu::kBadStart: why = "broken start"; break;
    case CSmsPdu::kUserDataShort: why = "user data shorter than announced"; break;
    case CSmsPdu::kUserDataLong: why = "bytes after the user data"; break;
    case CSmsPdu::kUserDataHeaderShort: why = "header longer than the user data"; break;
    case CSmsPdu::kDeliverAddressLong:
    case CSmsPdu::kSubmitAddressLong: why = "address longer than 20 digits"; break;
    default: why = "cut short"; break;
  }
  return "not decoded: " + std::string(why) + " (" + std::to_string(result) + ")";
}

std::u16string Widen(std::string_view latin1) {
  std::u16string out;
  out.reserve(latin1.size());
  for (char c : latin1) out.push_back(static_cast<unsigned char>(c));
  return out;
}

// The codec's texts are taken, not copied: it is reset before the next.
void Decode(std::string_view hex, CSmsPdu& pdu, SmsRecord& r) {
  r.pdu = UpperHex(hex);
  pdu.Reset();
  r.decodeResult = pdu.Decode(r.pdu);
  // What was decoded before a failure (number, time stamp) stays in the row.
  r.number = std::move(pdu.m_strAddress);
  r.timeStampBad = pdu.m_bDeliver && pdu.m_bTimeStampBad;
  if (pdu.m_bDeliver && !pdu.m_strDate.empty()) {
    r.timeStamp.reserve(pdu.m_strDate.size() + 1 + pdu.m_strTime.size());
    r.timeStamp.append(pdu.m_strDate).append(1, ',').append(pdu.m_strTime);
  }
  if (r.decodeResult != CSmsPdu::kOk) {
    r.problem = DecodeProblem(r.decodeResult);
    return;
  }
  // 8-bit data show as their hex text; the 7-bit and UCS2 decodes keep every
  // character in the wide text, also those ISO 8859-1 lacks.
  r.wideText = pdu.m_nAlphabet == CSmsPdu::kData8 ? Widen(pdu.m_strText) : std::move(pdu.m_strWideText);
  r.text = std::move(pdu.m_strText);
}

}  // namespace

std::vector<SmsRecord> ParseCmglListing(std::string_view listing, CSmsPdu& pdu) {
  std::vector<SmsRecord> records;
  records.reserve(listing.size() / 64);  // an entry takes more than this
  size_t pos = 0;
  std::string_view line = NextLine(listing, pos);
  while (!line.empty()) {
    SmsRecord r;
    if (!ParseHeader(line, r.index, r.status)) {
      line = NextLine(listing, pos);
      continue;
    }
    // The PDU is the next line that is not an unsolicited result.
    std::string_view next = NextLine(listing, pos);
    for (int skip = UnsolicitedResultLines(next); skip > 0 && !next.empty();
         skip = UnsolicitedResultLines(next)) {
      while (skip-- > 0) next = NextLine(listing, pos);
    }
    if (HexLine(next)) {
      Decode(next, pdu, r);
      line = NextLine(listing, pos);
    } else {
      // The header's PDU line is missing; the next line is looked at anew.
      r.problem = "not decoded: no PDU line";
      line = next;
    }
    records.push_back(std::move(r));
  }
  return records;
}

std::array<std::string, 3> InboxRowTexts(const SmsRecord& r) {
  std::string date = r.timeStamp;
  if ((!r.problem.empty() || r.timeStampBad) && date.empty())
    date = "not decoded";
  else if (date.empty() && r.status == "2")
    date = "stored, unsent";
  else if (date.empty() && r.status == "3")
    date = "stored, sent";
  return {std::to_string(r.index), r.number, date};
}

std::u16string InboxViewText(const SmsRecord& r) {
  if (r.problem.empty()) return r.wideText;
  return Widen(r.problem + "\r\n" + r.pdu);
}

bool ReadInbox(IAtLink* link, const Notifier& notify, bool numeric, CSmsPdu& pdu,
               std::vector<SmsRecord>& records) {
  auto say = [&](const std::string& text) {
    if (notify) notify(text);
  };
  if (!link) return false;
  if (!link->IsOpen()) {
    say("Error serial not inited");
    return false;
  }
  records.clear();
  for (const Step& step : kSteps) {
    FlushBoth(*link);
    link->Write(step.command);
    // The listing read below begins after its own echo: a late answer of
    // the step before never ends a step's wait nor joins its answer.
    const ModuleAnswer a = WaitOwnFinalResult(*link, step.command, step.ms, numeric);
    if (a.kind == ModuleAnswer::kError && !step.errorStops) continue;
    if (a.kind == ModuleAnswer::kError) {
      FlushBoth(*link);
      say(std::string(step.timeoutText) + "\nThe module answered: " + a.errorLine);
      return false;
    }
    if (!a.Done()) {
      FlushBoth(*link);
      say(step.timeoutText);
      return false;
    }
    if (std::string_view(step.command) == "AT+CMGF=0\r") {
      link->SleepMs(kPauseMs);
      link->RxFlush();
    }
  }
  // The list is complete: its final result is in.
  const std::string listing = ReadAll(*link);
  records = ParseCmglListing(listing, pdu);
  link->SleepMs(kPauseMs);
  link->RxFlush();
  return true;
}

bool DeleteMessage(IAtLink* link, const Notifier& notify, bool numeric, int index) {
  if (!link) return false;
  FlushBoth(*link);
  const std::string command = "AT+CMGD=" + std::to_string(index) + "\r";
  link->Write(command);
  const ModuleAnswer a = WaitOwnFinalResult(*link, command, kDeleteMs, numeric);
  if (a.Done()) return true;
  FlushBoth(*link);
  if (notify) {
    if (a.kind == ModuleAnswer::kError)
      notify("Error deleting the message\nThe module answered: " + a.errorLine);
    else
      notify("Error serial no response to message delete");
  }
  return false;
}

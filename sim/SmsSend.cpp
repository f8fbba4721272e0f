#include "SmsSend.h"

#include <cctype>
#include <cstdio>

#include "CommandText.h"
#include "GsmAlphabet.h"
#include "OwnAnswer.h"
#include "PhoneNumber.h"

namespace {

constexpr char kCtrlZ = 0x1A;
constexpr char kEsc = 0x1B;
constexpr uint32_t kResultMs = 3000;
constexpr uint32_t kCharsetMs = 4000;
constexpr uint32_t kPromptMs = 3000;
constexpr uint32_t kPduSentMs = 8000;
constexpr uint32_t kTextSentMs = 11000;
constexpr uint32_t kPauseMs = 200;
// One byte at any speed; longer only when flow control holds the line.
constexpr uint32_t kEscSentMs = 1000;

const char* kLettersText = "The telephone number must not have letters";

// "AT+CMGF=<mode>": true when the module took it; then the pause and clean rings.
bool SetFormat(IAtLink& link, char mode, bool numeric) {
  FlushBoth(link);
  const std::string command = std::string("AT+CMGF=") + mode + "\r";
  link.Write(command);
  const bool ok = WaitOwnFinalResult(link, command, kResultMs, numeric).Done();
  if (ok) {
    link.SleepMs(kPauseMs);
    FlushBoth(link);
  }
  return ok;
}

// Writes bytes and waits for done, within ms in all. A command's answer is
// the one after its own echo (ReadThroughEcho), so a late result ahead of it
// ends no wait; the message and Ctrl-Z are not a command: their echo is not
// a copy of them (a CR in the text comes back with a new prompt), and the
// flush after the prompt left only what came after it. An error result is
// kept for the message; on a time-out ESC takes the module out of the text
// input it may have entered late.
bool WriteAndAwait(IAtLink& link, const std::string& bytes, bool command, const char* done, uint32_t ms,
                   bool numeric, SendOutcome& out) {
  const uint64_t start = link.NowMs();
  link.Write(bytes);
  if (command) ReadThroughEcho(link, bytes, ms);
  const ModuleAnswer a = WaitForAnswer(link, WaitText::Plain(done), MsLeft(link, start, ms), numeric);
  if (a.Done()) return true;
  if (a.kind == ModuleAnswer::kError)
    out.moduleAnswer = a.errorLine;
  else if (link.Write(std::string(1, kEsc)) > 0)
    link.WaitTxSent(kEscSentMs);  // the callers flush the rings next
  return false;
}

// Writes the command and waits for the "> " prompt.
bool Prompt(IAtLink& link, const std::string& command, bool numeric, SendOutcome& out) {
  return WriteAndAwait(link, command, true, ">", kPromptMs, numeric, out);
}

// Writes the message and Ctrl-Z and waits for "+CMGS:".
bool Deliver(IAtLink& link, const std::string& body, uint32_t ms, bool numeric, SendOutcome& out) {
  return WriteAndAwait(link, body + kCtrlZ, false, "+CMGS:", ms, numeric, out);
}

SendOutcome Code(int code) { return SendOutcome{code, {}}; }

std::string Latin1(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) out.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
  return out;
}

// Sends a PDU built here or typed: AT+CMGS with its length, then the PDU.
int SendBuiltPdu(IAtLink& link, const std::string& hex, bool numeric, int badPdu, int noPrompt,
                 int notSent, SendOutcome& out) {
  const int n = PduTpduLength(hex);
  if (n < 0) return badPdu;
  if (!Prompt(link, "AT+CMGS=" + std::to_string(n) + "\r", numeric, out)) return noPrompt;
  FlushBoth(link);
  link.SleepMs(kPauseMs);
  if (!Deliver(link, hex, kPduSentMs, numeric, out)) return notSent;
  return 0;
}

}  // namespace

std::string GsmTextRefusal(std::u16string_view text, bool tarvexModule) {
  const std::string ucs2 = "Choose \"UCS2 (16 Bit)\" to send it.";
  if (!tarvexModule) {
    if (const char32_t c = FirstNonLatin1(text))
      return "The character " + DescribeCharacter(c) +
             " cannot be sent in text mode (character set 8859-1).\n" + ucs2;
    return {};
  }
  if (const size_t i = gsm::FirstNonGsm(text); i != std::u16string_view::npos)
    return "The character " + DescribeCharacter(CodePointAt(text, i)) +
           " is not in the GSM 7-bit alphabet.\n" + ucs2;
  if (const size_t n = gsm::SeptetCount(text); n > static_cast<size_t>(kGsmMaxChars))
    return "The message needs " + std::to_string(n) + " septets; a GSM 7-bit message holds " +
           std::to_string(kGsmMaxChars) + " (each of ^ { } \\ [ ~ ] | € counts 2).\n"
           "Shorten it or choose \"UCS2 (16 Bit)\".";
  return {};
}

bool SelectSmsCharset(IAtLink& link, bool tarvexModule, bool numeric) {
  FlushBoth(link);
  const char* command = tarvexModule ? "AT+CSCS=\"GSM\"\r" : "AT+CSCS=\"8859-1\"\r";
  link.Write(command);
  const bool ok = WaitOwnFinalResult(link, command, kCharsetMs, numeric).Done();
  if (ok) link.SleepMs(10);
  FlushBoth(link);
  return ok;
}

SendOutcome SendGsmText(IAtLink* link, const Notifier& notify, const SmsTextSend& send,
                        CSmsPdu& pdu) {
  if (!link) return Code(-1);
  if (!link->IsOpen()) return Code(-2);
  const bool numeric = send.numericResults;
  const std::u16string text = StripSmsControls(send.text);
  if (const std::string refusal = GsmTextRefusal(text, send.tarvexModule); !refusal.empty()) {
    if (notify) notify(refusal);
    return Code(-9);
  }
  SendOutcome out;
  if (!SetFormat(*link, send.tarvexModule ? '0' : '1', numeric)) return Code(-3);
  const std::string number = CleanNumber(send.number);
  if (!IsPhoneNumberValid(number)) {
    if (notify) notify(kLettersText);
    return Code(-6);
  }
  if (send.tarvexModule) {
    pdu.m_nAlphabet = CSmsPdu::kGsm7;
    const std::string hex = pdu.Encode(number, text, 0);
    const int r = SendBuiltPdu(*link, hex, numeric, -8, -4, -5, out);
    out.code = r == 0 ? 1 : r;
    return out;
  }
  const char* type = number.find('+') != std::string::npos ? "\",145\r" : "\",129\r";
  if (!Prompt(*link, "AT+CMGS=\"" + number + type, numeric, out)) {
    out.code = -4;
    return out;
  }
  FlushBoth(*link);
  link->SleepMs(kPauseMs);
  // Text mode with the "8859-1" character set: one byte per character.
  if (!Deliver(*link, Latin1(text), kTextSentMs, numeric, out)) {
    out.code = -5;
    return out;
  }
  out.code = 1;
  return out;
}

SendOutcome SendUcs2Text(IAtLink* link, const Notifier& notify, const SmsTextSend& send,
                         CSmsPdu& pdu) {
  if (!link) return Code(-1);
  if (!link->IsOpen()) return Code(-2);
  const bool numeric = send.numericResults;
  if (!SetFormat(*link, '0', numeric)) return Code(-3);
  pdu.m_nAlphabet = CSmsPdu::kUcs2;
  std::u16string text = StripSmsControls(send.text);
  if (text.size() > static_cast<size_t>(kUcs2MaxUnits)) {
    size_t keep = kUcs2MaxUnits;
    // A surrogate pair stays whole.
    if (text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF) --keep;
    text.resize(keep);
  }
  const std::string number = CleanNumber(send.number);
  if (number.empty()) {
    if (notify) notify("there is no telephone number");
    return Code(2);
  }
  if (!IsPhoneNumberValid(number)) {
    if (notify) notify(kLettersText);
    return Code(3);
  }
  const std::string hex = pdu.Encode(number, Ucs2ToHex(text), 0);
  SendOutcome out;
  out.code = SendBuiltPdu(*link, hex, numeric, -6, -7, -8, out);
  return out;
}

SendOutcome SendPdu(IAtLink* link, const std::string& hex, bool numeric) {
  if (!link) return Code(-1);
  if (!link->IsOpen()) return Code(-2);
  if (!SetFormat(*link, '0', numeric)) return Code(-3);
  SendOutcome out;
  const int r = SendBuiltPdu(*link, hex, numeric, -8, -4, -5, out);
  out.code = r == 0 ? 1 : r;
  return out;
}

std::string Ucs2ToHex(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 4);
  char buf[5];
  for (char16_t unit : text) {
    std::snprintf(buf, sizeof buf, "%02X%02X", unsigned(unit >> 8), unsigned(unit & 0xFF));
    out += buf;
  }
  return out;
}

std::string CleanNumber(std::string_view number) {
  std::string out;
  for (char c : number)
    if (c != ' ' && c != '_' && c != '-') out.push_back(c);
  return out;
}

std::u16string StripSmsControls(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text)
    if (c != kCtrlZ && c != kEsc) out.push_back(c);
  return out;
}

std::string CleanPduText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (!std::isspace(static_cast<unsigned char>(c)))
      out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  return out;
}

bool IsHexText(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

int PduTpduLength(std::string_view hex) {
  if (!IsHexText(hex) || hex.size() % 2 != 0) return -1;
  const int smsc = CSmsPdu::HexToInt(std::string(hex.substr(0, 2)));
  const int n = static_cast<int>(hex.size() / 2) - 1 - smsc;
  return n > 0 ? n : -1;
}

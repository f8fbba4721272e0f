/*
 * Turns the editors' fields into command strings and sends nothing itself. BuildActionCommands
 * yields either a refusal or the commands, never both, and checks a field before using it. That
 * order matters: the conversions that drop leading zeros would throw on text that the address and
 * port checks had not passed first.
 */
#include "ConsumeCommands.h"

#include "CommandText.h"
#include "PhoneNumber.h"

namespace {

// True for empty text too: a rule's duration or threshold may be left empty, while NumberIn tests
// for emptiness itself.
bool AllDigits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// A decimal number min to max of at most maxDigits digits.
bool NumberIn(std::string_view s, size_t maxDigits, long min, long max) {
  // The length limit comes before the conversion, so a long run of digits is refused and cannot
  // overflow stol.
  if (s.empty() || s.size() > maxDigits || !AllDigits(s)) return false;
  const long v = std::stol(std::string(s));
  return v >= min && v <= max;
}

const char* const kLabels[] = {"\"CONSUME1\"", "\"CONSUME2\"", "\"CONSUME3\"", "\"CONSUME4\"",
                               "\"CONSUME5\""};

}  // namespace

bool IsIpv4Address(std::string_view text) {
  int parts = 0;
  for (;;) {
    const size_t dot = text.find('.');
    // Without a further dot, substr takes the rest. "1.2.3." fails here on its empty last part;
    // "1.2.3.4.5" passes each part but ends with a count of 5.
    if (!NumberIn(text.substr(0, dot), 3, 0, 255)) return false;
    ++parts;
    if (dot == std::string_view::npos) return parts == 4;
    text.remove_prefix(dot + 1);
  }
}

bool IsPortNumber(std::string_view text) { return NumberIn(text, 5, 1, 65535); }

namespace {

// Numbers in commands go without leading zeros ("010" could read as octal).
std::string Decimal(std::string_view digits) { return std::to_string(std::stol(std::string(digits))); }

std::string DecimalAddress(std::string_view address) {
  std::string out;
  for (;;) {
    const size_t dot = address.find('.');
    out += Decimal(address.substr(0, dot));
    if (dot == std::string_view::npos) return out;
    out += '.';
    address.remove_prefix(dot + 1);
  }
}

}  // namespace

std::string ConsumeCfgSetCommand(int ruleId, int serviceCode, int enabled, std::string_view duration,
                                 std::string_view threshold, int action) {
  if (!AllDigits(duration) || !AllDigits(threshold)) return {};
  // Rule 2, service 1, enabled, no duration, threshold 500, action 3 gives
  // "AT#CONSUMECFG=2,1,1,,500,3".
  return "AT#CONSUMECFG=" + std::to_string(ruleId) + "," + std::to_string(serviceCode) + "," +
         std::to_string(enabled) + "," + std::string(duration) + "," + std::string(threshold) +
         "," + std::to_string(action) + "\r";
}

std::string NonLatin1Refusal(std::string_view field, char32_t c) {
  return "The " + std::string(field) + " holds " + DescribeCharacter(c) +
         ", which is not a Latin-1 character: the module takes one byte a character";
}

ActionCommands BuildActionCommands(const ActionForm& f) {
  ActionCommands out;
  // The range test also guards the kLabels index below.
  if (f.number < 1 || f.number > kConsumeActions || f.choice == kChoiceNone) {
    out.refusal = kNoKindRefusal;
    return out;
  }
  std::string cmd = std::string("AT#EVMONI=") + kLabels[f.number - 1] + (f.enabled ? ",1,0," : ",0,0,");
  switch (f.choice) {
    case kChoiceBlock:
    case kChoiceUnblock:
      if (f.serviceIndex < 0 || f.serviceIndex >= static_cast<int>(kServiceNames.size())) {
        out.refusal = kNoServiceRefusal;
        return out;
      }
      // The list counts from 0, the command from 1: blocking the first service stores
      // "AT#BLOCKCONSUME=1,1", unblocking it "AT#BLOCKCONSUME=1,0".
      cmd += "\"AT#BLOCKCONSUME=" + std::to_string(f.serviceIndex + 1) + "," +
             (f.choice == kChoiceUnblock ? "0" : "1") + "\"\r";
      out.kind = kActionBlock;
      break;
    case kChoiceSms:
      // The first failing check gives the message. The Latin-1 test precedes the number's validity
      // test because the field holds '?' for such a character, and the user should be told which
      // one it was.
      if (f.telephoneNumber.empty()) out.refusal = kNoNumberRefusal;
      else if (f.numberNonLatin1) out.refusal = NonLatin1Refusal("telephone number", f.numberNonLatin1);
      else if (!IsPhoneNumberValid(f.telephoneNumber)) out.refusal = kBadNumberRefusal;
      else if (f.text.empty()) out.refusal = kNoSmsTextRefusal;
      else if (f.textNonLatin1) out.refusal = NonLatin1Refusal("alerting text", f.textNonLatin1);
      else if (!IsCommandSafe(f.text)) out.refusal = kUnsafeTextRefusal;
      if (!out.refusal.empty()) return out;
      // The whole command is itself a quoted string, so a plain quote around the text would end it
      // early.
      cmd += "\"AT+CMGF=1;#CMGS=" + f.telephoneNumber + ",\\22" + f.text + "\\22\"\r";
      out.kind = kActionSms;
      break;
    case kChoiceTcp:
      if (!IsIpv4Address(f.address)) out.refusal = kBadAddressRefusal;
      else if (!IsPortNumber(f.port)) out.refusal = kBadPortRefusal;
      else if (f.text.empty()) out.refusal = kNoTcpTextRefusal;
      else if (f.textNonLatin1) out.refusal = NonLatin1Refusal("alerting text", f.textNonLatin1);
      else if (!IsCommandSafe(f.text)) out.refusal = kUnsafeTextRefusal;
      if (!out.refusal.empty()) return out;
      // The stored line names no address, so the address and port travel in a command of their
      // own.
      out.ipCommand =
          "AT#IPCONSUMECFG=1,0,\"" + DecimalAddress(f.address) + "\"," + Decimal(f.port) + "\r";
      cmd += "\"AT#SGACT=1,1;#SSENDLINE=\\22" + f.text + "\\22\"\r";
      out.kind = kActionTcp;
      break;
    default:
      out.refusal = kNoKindRefusal;
      return out;
  }
  // Set only here, so a refused form leaves it empty.
  out.evmoniCommand = cmd;
  return out;
}

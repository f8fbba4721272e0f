#pragma once
// The set commands of the rule and action editors, built from what the
// user entered, and the checks that come before anything is sent.

#include <string>
#include <string_view>

#include "ConsumeRecords.h"

// "AT#CONSUMECFG=<rule>,<service>,<enabled>,<duration>,<threshold>,<action>\r",
// the duration and threshold as typed (empty stays empty). Empty when
// either holds anything but digits.
std::string ConsumeCfgSetCommand(int ruleId, int serviceCode, int enabled, std::string_view duration,
                                 std::string_view threshold, int action);

// The action editor's kind radios.
enum ConsumeActionChoice : int {
  kChoiceNone = 0,
  kChoiceBlock,
  kChoiceUnblock,
  kChoiceSms,
  kChoiceTcp,
};

struct ActionForm {
  int number = 1;  // 1 to 5: "CONSUME1" to "CONSUME5"
  bool enabled = false;
  int choice = kChoiceNone;
  int serviceIndex = -1;  // the service list's selection, -1 none
  std::string telephoneNumber;
  std::string text;  // the alerting text (SMS or TCP)
  std::string address;
  std::string port;
  // The first character of the number and of the text that has no Latin-1
  // form (0: none); the field holds '?' in its place and is refused.
  char32_t numberNonLatin1 = 0;
  char32_t textNonLatin1 = 0;
};

// What a save sends, or why it sends nothing.
struct ActionCommands {
  std::string refusal;    // the message; empty when the form can be sent
  std::string ipCommand;  // TCP: the alert's address, sent first
  std::string evmoniCommand;
  int kind = kActionNone;
};

// Every field the choice uses is checked before anything is built: the
// service, the number (IsPhoneNumberValid), the address (IPv4), the port
// (1 to 65535) and the text, which must not hold what would end or extend
// the stored command (IsCommandSafe). The quotes around the text inside the
// stored command are written "\22".
ActionCommands BuildActionCommands(const ActionForm& f);

// Every save ends with this.
inline constexpr std::string_view kEnaEvMoniCommand = "AT#ENAEVMONI=1\r";

// The refusals.
inline constexpr const char* kNoKindRefusal = "Error evmoni";
inline constexpr const char* kNoServiceRefusal = "Error blockconsume";
inline constexpr const char* kNoNumberRefusal = "Error zero length for tel nbr";
inline constexpr const char* kBadNumberRefusal = "The telephone number must not have letters";
inline constexpr const char* kNoSmsTextRefusal = "No text for the SMS";
inline constexpr const char* kNoTcpTextRefusal = "No text for the TCP";
inline constexpr const char* kUnsafeTextRefusal =
    "The alerting text must not hold quotes, backslashes or control characters";
inline constexpr const char* kBadAddressRefusal =
    "The IP address must be four numbers from 0 to 255 with dots between them";
inline constexpr const char* kBadPortRefusal = "The port must be a number from 1 to 65535";

// "The alerting text holds "€" (U+20AC), which is not a Latin-1 character ..."
std::string NonLatin1Refusal(std::string_view field, char32_t c);

// Four decimal numbers 0 to 255 with dots between them.
bool IsIpv4Address(std::string_view text);
// A decimal number 1 to 65535 (no sign, no blanks).
bool IsPortNumber(std::string_view text);

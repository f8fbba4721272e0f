#pragma once
// The records of the consumption monitor: one consumption rule of the
// module, one of its five alert actions, and what #ENACONSUME holds.

#include <array>
#include <string>

inline constexpr int kConsumeRules = 10;
inline constexpr int kConsumeActions = 5;

// One rule, its fields in the order of the module's lines.
struct ConsumeRule {
  int ruleId = 0;       // 1 to 10
  int serviceCode = 0;  // 1 to 12: service type and monitored item, see ServiceCode
  int enabled = 0;      // 1 enabled, 0 not
  int duration = 0;     // "Threshold Value Duration"
  int threshold = 0;    // "Threshold Value Trigger"
  int action = 0;       // 1 to 5; 0 none
  bool operator==(const ConsumeRule&) const = default;
};

// What an action does.
enum ConsumeActionKind : int {
  kActionNone = 0,   // no command, or one not recognised
  kActionBlock = 1,  // block or unblock a service
  kActionSms = 2,    // send an SMS
  kActionTcp = 3,    // send a line over TCP
};

// One alert action: the event entry "CONSUME1" to "CONSUME5".
struct ConsumeAction {
  int number = 0;   // 1 to 5
  int enabled = 0;  // 1 when the event entry is enabled
  int kind = kActionNone;
  int service = 0;  // 1 to 7 (block), kServiceNames
  int block = 0;    // 1 block, 0 unblock
  std::string telephoneNumber;
  std::string smsText;
  std::string address;  // the TCP alert's address and port, from #IPCONSUMECFG
  std::string tcpText;
  std::string port;
  bool operator==(const ConsumeAction&) const = default;
};

using ConsumeRules = std::array<ConsumeRule, kConsumeRules>;
using ConsumeActions = std::array<ConsumeAction, kConsumeActions>;

// The services an action blocks or unblocks; service number = index + 1.
inline constexpr std::array<const char*, 7> kServiceNames = {
    "SMS Sending", "SMS Receiving", "SMS All", "CS MO Calls", "CS MT Calls", "MO/MT CS Calls",
    "IP Data"};

// The #ENACONSUME values: counting state (0 disabled, 1 disabled except the
// life counter, 2 enabled), storing mode (0 at shutdown, 1 also
// periodically) and period in hours, with the period's text as read.
struct EnaConsumeValues {
  int state = 0;
  int mode = 0;
  int period = 0;
  std::string periodText;
  bool operator==(const EnaConsumeValues&) const = default;
};

#pragma once
// The module's consumption answers read into records, and the records into
// the window's rule grid. Plain functions over the answer text: the bytes
// read for one command, its echo and final result included.

#include <optional>
#include <string>
#include <string_view>

#include "ConsumeRecords.h"

// The number of the leading decimal digits after any blanks; 0 when there
// are none; at most INT_MAX.
int LeadingNumber(std::string_view text);

// #ENACONSUME? ("#ENACONSUME: 2,1,12"). Results: 1 read; -4 no
// "#ENACONSUME:" line; -5 no first comma; -6 no second comma; -7 the line
// has no end; -8 a field is empty.
enum EnaConsumeParse : int {
  kEnaParsed = 1,
  kEnaNoLine = -4,
  kEnaNoFirstComma = -5,
  kEnaNoSecondComma = -6,
  kEnaNoLineEnd = -7,
  kEnaEmptyField = -8,
};
int ParseEnaConsume(std::string_view answer, EnaConsumeValues& out);

// #IPCONSUMECFG? ("#IPCONSUMECFG: 1,0,"10.0.0.1",80,0"): the first quoted
// field is the address ("" an empty one), the field after it the port.
// False, with nothing changed, when either is missing.
bool ParseIpConsumeCfg(std::string_view answer, std::string& address, std::string& port);

// One line "#CONSUMECFG: <rule>,<service>,<enabled>,<duration>,<threshold>,<action>".
bool ParseConsumeCfgLine(std::string_view line, ConsumeRule& out);
// #CONSUMECFG?: the ten rules, each at its rule number's place. False, with
// nothing changed, unless every rule from 1 to 10 has a usable line.
bool ParseConsumeCfg(std::string_view answer, ConsumeRules& out);

// The command of one #EVMONI entry: the text after its label
// (",1,"AT#BLOCKCONSUME=7,1""). Each fills its fields of the record and
// sets the kind only when it recognises the command.
bool ParseBlockConsume(std::string_view entry, ConsumeAction& a);
bool ParseSmsAlert(std::string_view entry, ConsumeAction& a);
bool ParseTcpAlert(std::string_view entry, ConsumeAction& a);
// #EVMONI?: the five entries "CONSUME1" to "CONSUME5" into fresh records
// (number, enabled, kind and the kind's fields; a command not recognised
// gives kind 0). Address and port stay empty: they come from
// #IPCONSUMECFG. False, with nothing changed, unless all five are there.
bool ParseEvMoni(std::string_view answer, ConsumeActions& out);

// The rule grid: [rule id - 1][action - 1], 0 empty, 1 the rule triggers
// the action and is enabled, 2 it triggers it but is disabled. Rules
// without an action or with an id or action out of range mark nothing; of
// two rules naming one cell the later wins.
using ConsumeGrid = std::array<std::array<int, kConsumeActions>, kConsumeRules>;
ConsumeGrid GridFromRules(const ConsumeRules& rules);

// The rule editor's radios for a service code and back.
enum ConsumeServiceType : int { kServiceSms = 0, kServiceCall = 1, kServiceIp = 2 };
enum ConsumeMonitoredItem : int { kItemSent = 1, kItemReceived = 2, kItemTotal = 3 };
struct ServiceChoice {
  int type = kServiceSms;
  int item = kItemSent;
  // "IP with Header": set or cleared for the IP codes, untouched otherwise.
  std::optional<bool> withHeader;
  bool operator==(const ServiceChoice&) const = default;
};
// Codes outside 1 to 12 show SMS and Sent.
ServiceChoice ServiceChoiceFor(int serviceCode);
// The header box counts only with IP.
int ServiceCode(int type, int item, bool withHeader);

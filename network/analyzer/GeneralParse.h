#pragma once
// The General Information page's answers as pure functions: registration
// (+CREG?), the module's operator-name table (+COPN), the operator and its
// access technology (+COPS?), the operator scan (+COPS=?) and the network
// mode lists (+WS46, #WS46). Each takes the bytes read back after its
// command, echo first.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace analyzer {

// ---- Registration --------------------------------------------------------

struct CregAnswer {
  bool understood = false;  // "+CREG: " right after the echo
  std::string statText;     // after "<n>,": the stat and what follows it on the line
  int stat = 100;           // the stat as a whole integer; 100 when not understood
};
// The read of "AT+CREG?\r".
CregAnswer ParseCregAnswer(std::string_view read);

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};
struct RegistrationLook {
  const char* text;  // the registration text
  Rgb lamp;          // fill of the lamp
  Rgb textColour;    // colour of the registration text
};
// Stats 0-5 have their own look; any other (6-10 included, 100) shows "- - -".
RegistrationLook RegistrationLookFor(int stat);

// ---- Operator-name table ---------------------------------------------------

// The read of "AT+COPN\r" holds the whole table: its final OK came.
bool CopnComplete(std::string_view read);
// The name the table gives the numeric code, or nullopt when the table has
// no such entry (or the code is empty). Lines: +COPN: "<numeric>","<name>".
std::optional<std::string> CopnLookup(std::string_view table, std::string_view numeric);

// ---- Operator and access technology ----------------------------------------

struct CopsAnswer {
  bool understood = false;  // "+COPS: " right after the echo
  bool manual = false;      // mode 1
  bool hasOperator = false; // an operator name, not empty
  std::string operatorName;
  bool hasAct = false;      // an <AcT> field follows the name
  std::optional<int> act;   // its value, nullopt when not a number
};
// The read of "AT+COPS?\r".
CopsAnswer ParseCopsAnswer(std::string_view read);

struct AccessTechRow {
  const char* technology;  // "2G", "3G", "4G"
  const char* name;        // "GSM", "UTRAN", ...
};
// +COPS <AcT> 0 to 7; nullopt for any other value.
std::optional<AccessTechRow> AccessTechFor(int act);

// ---- Operator scan -----------------------------------------------------------

struct OperatorEntry {
  int availability = 0;  // +COPS=? stat 0 unknown, 1 available, 2 current, 3 forbidden
  std::string longName;
  std::string shortName;  // empty when the entry has none
  std::string numeric;
  int accessTech = -1;  // -1 when the entry has no AcT
  bool operator==(const OperatorEntry&) const = default;
};

struct OperatorList {
  bool understood = false;        // "+COPS: " right after the echo
  std::string line;               // the answer line after "+COPS: "
  std::vector<OperatorEntry> entries;
};
// The read of "AT+COPS=?\r". A "current" entry whose AcT differs from the
// access technology in use (currentAccessTech, -1 none) is listed as
// available: the module is camped on the operator with another technology.
OperatorList ParseOperatorList(std::string_view read, int currentAccessTech);

const char* AvailabilityText(int availability);
// +COPS=? AcT 0 to 9 (8 and 9 are CAT M1 and NB IoT); "- - -" otherwise.
const char* OperatorAccessTechText(int accessTech);
// The "Operator" column: the long name, and the short one in brackets.
std::string OperatorColumnText(const OperatorEntry& entry);
// Only unknown and available operators can be chosen.
bool CanSelect(const OperatorEntry& entry);

// How long a scan may take on this model.
uint32_t OperatorListTimeoutMs(std::string_view model);

// "AT+COPS=1,0,\"<long name>\"[,<AcT>]\r"; nullopt when the name cannot
// stand inside a command (a quote or a control character in it).
std::optional<std::string> SelectOperatorCommand(const OperatorEntry& entry);

// ---- Network modes and IoT technologies ------------------------------------

inline constexpr std::array<int, 7> kNetworkModes = {12, 22, 25, 28, 29, 30, 31};
inline constexpr std::array<int, 3> kIotTechs = {0, 1, 2};
const char* NetworkModeText(int mode);
const char* IotTechText(int tech);

// The values a "=?" answer lists: "(0-2)", "(0,1,2)", "(12,22,25,28)". Read
// as whole numbers and ranges.
class ValueSet {
 public:
  static ValueSet Parse(std::string_view list);
  bool Contains(int v) const;
  bool Empty() const { return m_ranges.empty(); }

 private:
  std::vector<std::pair<int, int>> m_ranges;
};

// The list line of "AT+WS46=?\r" or "AT#WS46=?\r" (prefix "+WS46:" or
// "#WS46:"); nullopt for an answer in another form.
std::optional<ValueSet> ParseWs46List(std::string_view read, std::string_view command,
                                      std::string_view prefix);
// The current value of "AT+WS46?\r" or "AT#WS46?\r"; -1 for a value that is
// not a number, nullopt for an answer in another form.
std::optional<int> ParseWs46Current(std::string_view read, std::string_view command,
                                    std::string_view prefix);

}  // namespace analyzer

#pragma once
// Handing a firmware update over to the flashing tool: the port and speed
// offered for it, the check of what the user chose, the module's shutdown
// and the tool's argument vector.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "AtLink.h"
#include "Disconnect.h"
#include "ToolExchange.h"

namespace reflash_text {
inline constexpr const char* kShutdown = "Error  - shutdown";
inline constexpr const char* kSwitchOn = "\r\r Switch on the module to link it to Vorrak\r\r";
inline constexpr const char* kSelfLink = "\r\r The module will link by itself to Vorrak\r\r";
inline constexpr const char* kBadPort =
    "The port must be given, without blanks or quotes.";
inline constexpr const char* kBadSpeed = "The baud rate must be a number.";
}  // namespace reflash_text

// The speeds offered, in this order.
const std::vector<std::string>& ReflashSpeeds();
// The entry a speed text selects: the first that begins with it (letter case
// ignored), searched from the second entry round to the first; -1 for none
// or an empty text.
int ReflashSpeedIndex(const std::vector<std::string>& speeds, std::string_view current);

// The ports offered: every port found, sorted, with "USB" among them when
// one of the ports is a USB or serial adapter, and the current port's
// device path when none of them is it; and the entry the current port
// selects (0 without a current port).
struct ReflashPorts {
  std::vector<std::string> entries;
  int selected = 0;
};
ReflashPorts BuildReflashPorts(const std::vector<std::pair<std::string, std::string>>& found,
                               const std::string& currentPort);

// Empty when the choice may be handed to the tool, else the message: the
// port neither empty nor holding blanks, quotes or control characters, the
// speed digits only.
std::string CheckReflashChoice(std::string_view port, std::string_view speed);

// The flashing tool's arguments, each a word of its own.
std::vector<std::string> ReflashArguments(const std::string& firmwarePath, const std::string& port,
                                          const std::string& speed);

// The program's folder: the path cut before its last "/" (or "\"); a path
// without either comes back whole.
std::string ExecutableFolder(std::string_view programPath);

// Gives the saved storages back, then AT#SHDN ("OK" within 3000 ms), each
// under the AT lock. true when the module is shutting down; its answer and
// then the switch-on notice reach the log panes.
bool ShutdownForHandOver(IAtLink& link, StepGuard& guard, IEchoSink* sink, bool numeric,
                         const SavedStorages& saved);

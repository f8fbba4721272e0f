#pragma once
// The firmware file's header and its comparison with the module's model and
// revision before a firmware update is handed to the flashing tool.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "AtLink.h"
#include "ToolExchange.h"

namespace firmware_text {
inline constexpr const char* kFileError = "error opening file  for header";
inline constexpr const char* kBadStream = "Bad stream version";
inline constexpr const char* kCgmm = "Error AT+CGMM";
inline constexpr const char* kNoModel = "Error getting model";
inline constexpr const char* kCgmr = "Error AT+CGMR";
inline constexpr const char* kNoRevision = "Error getting revision";
inline constexpr const char* kNoVersion = "Error getting version";
inline constexpr const char* kNoPartialVersion = "Error getting partial version";
inline constexpr const char* kUpgradeQuestion = "Do you want to upgrade the module?";
inline constexpr const char* kNotCompatible = "The target FW version is not compatible with the HW used ";
}  // namespace firmware_text

// The header at the start of the file, little-endian: its length L at 0
// (1 to 196, this field included), the version text at 2 (32 bytes), a
// second text at 34, the stream version at 68, the link mode at 78. Bytes
// beyond L read as zero.
constexpr size_t kFirmwareHeaderSize = 196;
constexpr size_t kFirmwareFileMin = 80;
using FirmwareHeader = std::array<uint8_t, kFirmwareHeaderSize>;

enum class HeaderRead { Ok, FileError, Bad };
// Clears header and reads L bytes into it. Bad: the file is shorter than 80
// bytes or L is 0 or above 196. FileError also for anything but a regular
// file of at most kMaxToolFileSize bytes (a FIFO is never opened); reason
// then says why when it is known.
HeaderRead ReadFirmwareHeader(const std::string& path, FirmwareHeader& header, std::string* reason = nullptr);

// The version text, read within its 32 bytes: up to the first zero byte or
// the end of the field.
std::string HeaderVersion(const FirmwareHeader& header);
uint16_t HeaderStreamVersion(const FirmwareHeader& header);
// 8: the module links to the flashing tool by itself (no shutdown).
uint16_t HeaderLinkMode(const FirmwareHeader& header);
constexpr uint16_t kMaxStreamVersion = 5;
constexpr uint16_t kSelfLinkMode = 8;

// The comparison keys of a version text: the major part before its first
// "."; the minor key, the second "." and at most two characters after it.
// "30.00.005" gives "30" and ".00".
struct VersionKeys {
  std::string major, minor;
};
enum class VersionMatch { Match, Mismatch, NoDot, NoSecondDot };
VersionMatch CompareFirmwareVersions(std::string_view revision, std::string_view fileVersion);
// Keys of one text; false when it has no second ".".
bool FirmwareVersionKeys(std::string_view text, VersionKeys& keys);

// The text of an answer such as "AT+CGMM\r\r\n+CGMM: \"HV910\"\r\n\r\nOK":
// past the command's own echo (command as written, CR included; OwnAnswer:
// what came before it is no answer), the unsolicited lines and the line
// ends, to the end of its line; a leading "<prefix> " and surrounding quotes are
// dropped. Numeric and verbose results, with and without echo. A final
// result code in its place ("OK", "+CGMM: ERROR", "0" with numeric results)
// gives an empty text: the module has no value to give.
std::string ModuleAnswerText(std::string_view answer, std::string_view command, std::string_view prefix,
                             bool numeric = false);

// AT+CGMM and AT+CGMR, each under the AT lock; their answers reach the log
// panes. ok false with the message of the step that failed.
struct ModuleVersions {
  bool ok = false;
  std::string message;
  std::string model, revision;
};
ModuleVersions ReadModuleVersions(IAtLink& link, StepGuard& guard, IEchoSink* sink, bool numeric);

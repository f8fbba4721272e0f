#include "ReflashHandOver.h"

#include <algorithm>
#include <cctype>

#include "SerialPort.h"

namespace {

constexpr uint32_t kShutdownMs = 3000;

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (prefix.size() > text.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

}  // namespace

const std::vector<std::string>& ReflashSpeeds() {
  static const std::vector<std::string> kSpeeds = {"19200",  "38400",  "57600", "115200",
                                                   "230400", "460800", "921600"};
  return kSpeeds;
}

int ReflashSpeedIndex(const std::vector<std::string>& speeds, std::string_view current) {
  if (current.empty() || speeds.empty()) return -1;
  const size_t n = speeds.size();
  for (size_t k = 1; k <= n; ++k) {
    const size_t i = k % n;
    if (StartsWithNoCase(speeds[i], current)) return static_cast<int>(i);
  }
  return -1;
}

ReflashPorts BuildReflashPorts(const std::vector<std::pair<std::string, std::string>>& found,
                               const std::string& currentPort) {
  ReflashPorts r;
  bool adapters = false;
  for (const auto& [name, description] : found) {
    r.entries.push_back(name);
    adapters = adapters || description.find("USB") != std::string::npos ||
               description.find("Serial") != std::string::npos;
  }
  if (adapters) r.entries.emplace_back("USB");
  const std::string current = currentPort.empty() ? std::string() : SerialPathFor(currentPort);
  const auto listed = [&](const std::string& e) { return e == current || e == currentPort; };
  // A port the discovery does not see (a pseudo-terminal, a link to a
  // port) is still the one the module is on: offered, not replaced by
  // another.
  if (!current.empty() && std::none_of(r.entries.begin(), r.entries.end(), listed)) r.entries.push_back(current);
  std::sort(r.entries.begin(), r.entries.end());
  for (size_t i = 0; i < r.entries.size(); ++i)
    if (listed(r.entries[i])) r.selected = static_cast<int>(i);
  return r;
}

std::string CheckReflashChoice(std::string_view port, std::string_view speed) {
  if (port.empty()) return reflash_text::kBadPort;
  for (unsigned char c : port)
    if (c <= ' ' || c == '"' || c == '\'' || c == 0x7F) return reflash_text::kBadPort;
  if (speed.empty()) return reflash_text::kBadSpeed;
  for (char c : speed)
    if (c < '0' || c > '9') return reflash_text::kBadSpeed;
  return {};
}

std::vector<std::string> ReflashArguments(const std::string& firmwarePath, const std::string& port,
                                          const std::string& speed) {
  return {firmwarePath, port, speed};
}

std::string ExecutableFolder(std::string_view programPath) {
  const size_t cut = programPath.find_last_of("/\\");
  return std::string(cut == std::string_view::npos ? programPath : programPath.substr(0, cut));
}

bool ShutdownForHandOver(IAtLink& link, StepGuard& guard, IEchoSink* sink, bool numeric,
                         const SavedStorages& saved) {
  guard.Take();
  // The storages go back while the module still listens; its answer to
  // them is not the shutdown's.
  RestoreStorages(&link, saved);
  FlushAndWrite(link, "AT#SHDN\r");
  // A late "OK" ahead of the echo is not the module's yes to shutting down.
  std::string echoed;
  const Final r = WaitOwnFinal(link, "AT#SHDN\r", kShutdownMs, numeric, &echoed);
  // The module's answer goes to the log before the notice, not after it.
  if (r == Final::Ok) {
    Echo(sink, echoed);
    ShowPending(link, sink);
  }
  guard.Release();
  if (r != Final::Ok) return false;
  Echo(sink, reflash_text::kSwitchOn);
  return true;
}

// modemsim [scenario-file | scenario-name]: opens a pseudo-terminal, prints the port path to
// connect to and answers like a module until interrupted.

#include <csignal>
#include <map>
#include <cstdio>
#include <string>

#include <poll.h>
#include <unistd.h>

#include "ModemSim.h"
#include "Scenarios.h"
#include "SmsAnswers.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string Utf8(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    AppendUtf8(out, c);
  }
  return out;
}

// One line for a message the module sent, so the user sees what arrived.
std::string Describe(const modemsim::SentSms& s) {
  if (!s.pduMode) {
    std::u16string text(s.text.begin(), s.text.end());
    for (char16_t& c : text) c &= 0xFF;  // the bytes as ISO 8859-1
    return "SMS " + std::to_string(s.mr) + " sent in text mode to " + s.da + ": " + Utf8(text);
  }
  const modemsim::SmsContent c = modemsim::ReadSmsPdu(s.pdu);
  return "SMS " + std::to_string(s.mr) + " sent in PDU mode to " + c.number + ": " + Utf8(c.text);
}

// A bare name ("cellular") picks a scenario of the source tree; a path is a
// scenario file of the user's own.
bool IsScenarioName(const std::string& arg) {
  if (arg.find('/') != std::string::npos || arg.find('.') != std::string::npos) return false;
  for (const std::string& n : modemsim::ScenarioNames())
    if (n == arg) return true;
  return false;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help"))) {
    std::fprintf(stderr, "usage: modemsim [scenario-file | scenario-name]\n");
    return 2;
  }
  modemsim::Scenario scenario = modemsim::Scenario::Default();
  if (argc == 2 && IsScenarioName(argv[1])) {
    std::string error;
    if (!modemsim::LoadNamedScenario(argv[1], &scenario, &error)) {
      std::fprintf(stderr, "modemsim: %s\n", error.c_str());
      return 1;
    }
  } else if (argc == 2) {
    std::string error;
    if (!scenario.Load(argv[1], &error)) {
      std::fprintf(stderr, "modemsim: %s: %s\n", argv[1], error.c_str());
      return 1;
    }
  }
  modemsim::ModemSim sim(std::move(scenario));
  std::string error;
  if (!sim.Start(&error)) {
    std::fprintf(stderr, "modemsim: %s\n", error.c_str());
    return 1;
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::printf("%s\n", sim.SlavePath().c_str());
  const std::string link = sim.LinkPath();
  if (!link.empty()) std::printf("modemsim: %s points at the module's current port\n", link.c_str());
  std::fflush(stdout);
  // What the module did that a user cannot see in the program: files it
  // took, the shutdown, the SMS it was given to send and the calls.
  std::map<std::string, size_t> files;
  bool off = false;
  size_t told = 0;
  size_t dialledTold = 0;
  size_t callsUp = 0;
  modemsim::ModemSim::Counts seen;
  while (!g_stop) {
    poll(nullptr, 0, 200);
    const modemsim::SimState st = sim.State();
    for (const auto& [path, bytes] : st.m2mFiles) {
      auto it = files.find(path);
      if (it != files.end() && it->second == bytes.size()) continue;
      files[path] = bytes.size();
      std::printf("modemsim: file %s written, %zu bytes\n", path.c_str(), bytes.size());
    }
    if (st.off != off) {
      off = st.off;
      std::printf(off ? "modemsim: shut down (AT#SHDN); restart modemsim to switch it on\n" : "modemsim: on\n");
    }
    // Reboots and re-plugs the scenario made happen.
    const modemsim::ModemSim::Counts c = sim.Misbehaviour();
    if (c.reboots != seen.reboots) std::printf("modemsim: rebooted\n");
    if (c.unplugs != seen.unplugs) std::printf("modemsim: unplugged\n");
    if (c.replugs != seen.replugs) std::printf("modemsim: plugged in again on %s\n", sim.SlavePath().c_str());
    seen = c;
    for (; told < st.smsSent.size(); ++told) std::printf("modemsim: %s\n", Describe(st.smsSent[told]).c_str());
    for (; dialledTold < st.dialled.size(); ++dialledTold)
      std::printf("modemsim: dialling %s\n", st.dialled[dialledTold].c_str());
    if (st.calls.size() != callsUp) {
      callsUp = st.calls.size();
      std::printf("modemsim: %zu call(s) up\n", callsUp);
    }
    std::fflush(stdout);
  }
  sim.Stop();
  return 0;
}

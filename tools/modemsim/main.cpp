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

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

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
  std::fflush(stdout);
  // What the module did that a user cannot see in the program: files it
  // took and the shutdown.
  std::map<std::string, size_t> files;
  bool off = false;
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
    std::fflush(stdout);
  }
  sim.Stop();
  return 0;
}

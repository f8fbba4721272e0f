#include "Scenarios.h"

#include <algorithm>
#include <filesystem>

namespace modemsim {

std::string ScenarioFolder() { return MODEMSIM_SCENARIO_DIR; }

std::vector<std::string> ScenarioNames() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(ScenarioFolder(), ec))
    if (e.path().extension() == ".txt") names.push_back(e.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool LoadNamedScenario(const std::string& name, Scenario* out, std::string* error) {
  std::vector<std::string> names = ScenarioNames();
  if (std::find(names.begin(), names.end(), name) == names.end()) {
    if (error) *error = "no scenario named " + name;
    return false;
  }
  Scenario s = Scenario::Default();
  if (!s.Load(ScenarioFolder() + "/" + name + ".txt", error)) return false;
  *out = std::move(s);
  return true;
}

}  // namespace modemsim

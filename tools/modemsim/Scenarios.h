#pragma once
// The named module scenarios kept in tools/modemsim/scenarios/<name>.txt:
// cellular, numeric, refuses-ate1, silent, bluetooth, wifi, sim-pin,
// sim-pin-rejected. Each adds to the default module.

#include <string>
#include <vector>

#include "ModemSim.h"

namespace modemsim {

// The folder that holds the scenario files of the source tree.
std::string ScenarioFolder();
// The names of the scenario files found there, sorted.
std::vector<std::string> ScenarioNames();
// Scenario::Default() with the named file read over it. False (with the
// reason) when there is no such scenario or the file does not parse.
bool LoadNamedScenario(const std::string& name, Scenario* out, std::string* error = nullptr);

}  // namespace modemsim

#pragma once
// The radio network as the default module sees it: the operators around
// it, the access it has (2G, 3G or 4G), the cells it reports with #MONI, the
// module's operator-name table (+COPN) and its network modes (+WS46, #WS46).
// Registration and operator answers (+CREG, +COPS) are in
// CellularAnswers.cpp and take their values from here.

#include <string>
#include <vector>

#include "ModemSim.h"

namespace modemsim {

struct SimOperator {
  std::string longName, shortName, numeric;
  bool forbidden = false;
};
// The operators within reach; the first is the SIM's home network.
const std::vector<SimOperator>& Operators();
const SimOperator* FindOperator(int format, const std::string& name);

// The access technologies (+COPS <AcT>: 0 GSM, 2 UTRAN, 7 E-UTRAN) the
// module may use: those there are where it is and its network mode allows.
std::vector<int> UsableActs(const SimState& st);
// The one it is camped with; -1 for none (then it searches).
int ServingAct(const SimState& st);
// The operator it is registered with (the home network unless selected by hand).
const SimOperator& ServingOperator(const SimState& st);

// Adds #MONI, +COPN, +WS46 and #WS46 to s.
void AddNetworkAnswers(Scenario& s);

}  // namespace modemsim

#pragma once
// On-module applications and the shutdown before a firmware update, as the
// maker's modules answer them: #M2MCHDIR, #M2MWRITE (a ">>>" prompt, then
// exactly the announced count of raw bytes), #M2MRUN, +M2M and #SHDN.

#include "ModemSim.h"

namespace modemsim {

// Adds the commands to s; their state lives in SimState (m2m*, off).
void AddAppAnswers(Scenario& s);

}  // namespace modemsim

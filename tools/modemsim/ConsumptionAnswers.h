#pragma once
// The module's consumption monitoring: counting on or off and how the
// counters are stored (#ENACONSUME), ten consumption rules (#CONSUMECFG),
// the event monitor's five consumption entries that hold the alert commands
// (#EVMONI, switched on by #ENAEVMONI) and the TCP alert's address
// (#IPCONSUMECFG). Set values are kept for the module's life and read back.

#include "ModemSim.h"

namespace modemsim {

// Adds #ENACONSUME, #CONSUMECFG, #EVMONI, #ENAEVMONI and #IPCONSUMECFG to s.
void AddConsumptionAnswers(Scenario& s);

}  // namespace modemsim

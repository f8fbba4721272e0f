#pragma once
// The first commands a user tries on a cellular module (identification,
// signal, registration, operator, SMS format and character set, radio
// function), answered in the forms of 3GPP TS 27.007 and 27.005 as modules
// send them.

#include "ModemSim.h"

namespace modemsim {

// Adds ATI, +CSQ, +CREG, +CEREG, +COPS, +CMGF, +CSCS and +CFUN to s, and
// the network answers of NetworkAnswers.h.
void AddCellularAnswers(Scenario& s);

}  // namespace modemsim

#pragma once
// The phonebooks and voice calls of the default cellular module, answered as
// modules answer 3GPP TS 27.007: +CPBS, +CPBR, +CPBW on the SIM phonebook
// "SM" and the last-dialled list "LD"; ATD<number>; with its later result
// (NO CARRIER, BUSY, NO ANSWER, ...), ATH and #DIALMODE. The storages and the
// calls live in SimState, so tests read and change them with
// UpdateState/State.

#include "ModemSim.h"

namespace modemsim {

// Adds the phonebook and call commands and seeds the SIM phonebook.
void AddPhoneAnswers(Scenario& s);

// The SIM phonebook the default module starts with: international and
// national numbers, a service code with '*' and '#', a name holding a
// comma, one holding quotes, an empty name, and gaps between the indexes.
Phonebook DefaultSimPhonebook();

// One +CPBR line as the module writes it: +CPBR: 3,"+3934...",145,"Rossi, Anna".
std::string CpbrLine(int index, const PhonebookEntry& entry, bool withPlus = true);

}  // namespace modemsim

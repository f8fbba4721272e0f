#pragma once
// The SMS store of the default cellular module, answered as modules answer
// 3GPP TS 27.005: +CPMS, +CSCA, +CMGL (PDU and text mode), +CMGD and +CMGS
// (PDU and text mode, with its "> " prompt, Ctrl-Z and ESC). The store
// lives in SimState, so tests read and change it with UpdateState/State.

#include <string>
#include <vector>

#include "ModemSim.h"

namespace modemsim {

// Adds the SMS commands and seeds the SIM memory with a few messages.
void AddSmsAnswers(Scenario& s);

// The messages the default module starts with, by index: received ones in
// the GSM 7-bit alphabet (national characters, extension characters, an
// alphanumeric sender, both parts of a concatenated message), in UCS2, as
// 8-bit data, and stored sent and unsent ones.
SmsMemory DefaultSimMessages();

// The octets of a PDU after its SMSC part (what <length> counts); -1 when
// the text is not a whole PDU in hex.
int TpduLength(const std::string& pdu);

// What a received or stored message holds, read from its PDU independently
// of the program under test.
struct SmsContent {
  bool ok = false;
  bool deliver = false;      // SMS-DELIVER; else SMS-SUBMIT
  std::string number;        // originator or destination ("+39...", or a name)
  std::string timeStamp;     // "yy/MM/dd,hh:mm:ss+zz" (SMS-DELIVER)
  int dcs = 0;
  std::u16string text;       // GSM 7-bit and UCS2 text; 8-bit data as hex
};
SmsContent ReadSmsPdu(const std::string& pdu);

}  // namespace modemsim

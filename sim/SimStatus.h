#pragma once
// The SIM check that comes before every SIM exchange of the SMS, phonebook
// and Calls windows: "AT+CPIN?" and its answer as a SimStatus code, and the
// message for each failure code.

#include <cstdint>
#include <string>
#include <string_view>

#include "AtLink.h"
#include "ModuleWait.h"

using SimStatus = int32_t;

enum : SimStatus {
  kSimReady = 0,
  kSimPin2 = 1,  // the callers go on
  kSimPuk2 = 2,  // the callers go on
  kSimNoChannel = -1,
  kSimNotOpen = -2,
  kSimTimeout = -3,   // neither a result nor an error within 2000 ms
  kSimError = -4,     // the module answered with an error
  kSimPin = -5,
  kSimPuk = -6,
  kSimPhSpPin = -7,
  kSimPhSpPuk = -8,
  kSimPhSimPin = -9,
  kSimPhNetPin = -10,
  kSimPhNetPuk = -11,
  kSimPhFsimPin = -12,
  kSimPhFsimPuk = -13,
  kSimPhCorpPin = -14,
  kSimPhCorpPuk = -15,
  kSimPhNetsubPin = -16,
  kSimPhNetsubPuk = -17,
  kSimOther = -100,  // nothing after the result, or an answer not in the table
};

// The callers go on with their work for these and stop for every other code.
inline bool SimStatusGoesOn(SimStatus s) { return s >= kSimReady && s <= kSimPuk2; }

enum class SimCheckVariant {
  kWindow,           // SMS pages, Calls window: channel checks, echo, 100 ms pause
  kWindowNoPause,    // SIM phonebook window: as kWindow, reads at once
  kDialWorker,       // a dial worker: no channel checks, no echo
};

// The code for the module's answer: the "+CPIN: <code>" line wherever it
// stands in the bytes (after the echo or without one, after an unsolicited
// line), its value without surrounding blanks or quotes, compared exactly
// with the codes of 3GPP TS 27.007. No such line, or another code: kSimOther.
SimStatus ClassifyCpinAnswer(std::string_view bytes);

// Runs the check with the caller's g_serialLock held. The answer is the
// one after the command's own echo (WaitOwnFinalResult); a module without
// echo gives its whole read. link: the channel, null
// when there is none. terminal: the AT terminal's received-data routine
// (window variants; null: no terminal). notify: the window's message box.
// numeric: the module answers with numeric result codes.
SimStatus CheckSimStatus(IAtLink* link, IEchoSink* terminal, const Notifier& notify,
                         SimCheckVariant variant, bool numeric = false);

// The message for a failure code; null for 0, 1, 2, -1 and -2 (the check
// showed its own box for -1 and -2).
const char* SimStatusErrorText(SimStatus status);
// Shows that message, if there is one.
void ShowSimStatusError(SimStatus status, const Notifier& notify);
// The check of a window before its exchange: true when the window goes on;
// otherwise the failure's message went to notify.
bool SimCheckPasses(IAtLink* link, IEchoSink* terminal, const Notifier& notify, SimCheckVariant variant,
                    bool numeric);

/*
 * Asks the module for the state of the SIM and turns the answer into a status code, a message and
 * a go or stop decision. SimCheckPasses runs the whole path: CheckSimStatus does the exchange,
 * ClassifyCpinAnswer maps the answer through kCodes, and ShowSimStatusError shows the text of a
 * failure. No state is kept between calls, so each check asks the module again.
 */
#include "SimStatus.h"

#include "AnswerFields.h"

namespace {

// The whole value is compared, so the order of the rows does not matter: "SIM PIN2" never matches
// the row "SIM PIN".
struct CpinCode {
  const char* text;
  SimStatus status;
};

// The codes of 3GPP TS 27.007 that the windows know.
constexpr CpinCode kCodes[] = {
    {"READY", kSimReady},           {"SIM PIN", kSimPin},
    {"SIM PUK", kSimPuk},           {"SIM PIN2", kSimPin2},
    {"SIM PUK2", kSimPuk2},         {"PH-SP PIN", kSimPhSpPin},
    {"PH-SP PUK", kSimPhSpPuk},     {"PH-SIM PIN", kSimPhSimPin},
    {"PH-NET PIN", kSimPhNetPin},   {"PH-NET PUK", kSimPhNetPuk},
    {"PH-FSIM PIN", kSimPhFsimPin}, {"PH-FSIM PUK", kSimPhFsimPuk},
    {"PH-CORP PIN", kSimPhCorpPin}, {"PH-CORP PUK", kSimPhCorpPuk},
    {"PH-NETSUB PIN", kSimPhNetsubPin}, {"PH-NETSUB PUK", kSimPhNetsubPuk},
};

// The same bytes are written and then given to WaitOwnFinalResult, which looks for their echo; the
// two uses must stay identical.
constexpr std::string_view kCommand = "AT+CPIN?\r";
constexpr uint32_t kAnswerMs = 2000;
constexpr uint32_t kPauseMs = 100;

}  // namespace

// For example "\r\n+CPIN: SIM PIN\r\n\r\nOK\r\n" is cut after the six characters of the tag, then
// at the next CR, leaving " SIM PIN"; trimmed, it matches kSimPin, -5. Without a line end the rest
// of the bytes is the value.
SimStatus ClassifyCpinAnswer(std::string_view bytes) {
  // The echo "AT+CPIN?" has a '?' where the answer has its ':'.
  const size_t at = bytes.find("+CPIN:");
  if (at == std::string_view::npos) return kSimOther;
  std::string_view value = bytes.substr(at + 6);
  value = value.substr(0, value.find_first_of("\r\n"));
  value = TrimBlanks(value);
  // Some modules quote the code.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    value = value.substr(1, value.size() - 2);
  for (const CpinCode& c : kCodes)
    if (value == c.text) return c.status;
  return kSimOther;
}

SimStatus CheckSimStatus(IAtLink* link, IEchoSink* terminal, const Notifier& notify,
                         SimCheckVariant variant, bool numeric) {
  // Only the window variants show channel boxes and feed the terminal; the dial worker gets its
  // result through the code alone.
  const bool window = variant != SimCheckVariant::kDialWorker;
  if (window) {
    if (!link) {
      if (notify) notify("Error serial null");
      return kSimNoChannel;
    }
    if (!link->IsOpen()) {
      if (notify) notify("Error serial not inited");
      return kSimNotOpen;
    }
  }
  // Only the dial worker can arrive here with a null link, and for it a missing channel counts as
  // a timeout.
  if (!link) return kSimTimeout;
  // Whatever came before (an unsolicited line, a late answer) is not ours,
  // nor what comes before the echo meanwhile.
  FlushBoth(*link);
  link->Write(kCommand);
  const ModuleAnswer a = WaitOwnFinalResult(*link, kCommand, kAnswerMs, numeric);
  // Both failure exits flush, so that remains of this answer are not read as part of the next
  // exchange. A refusal and silence keep separate codes because their messages differ.
  if (a.kind == ModuleAnswer::kError) {
    FlushBoth(*link);
    return kSimError;
  }
  if (!a.Done()) {
    FlushBoth(*link);
    return kSimTimeout;
  }
  // The pause applies to the dial worker as well as to kWindow; only kWindowNoPause reads at once.
  if (variant != SimCheckVariant::kWindowNoPause) link->SleepMs(kPauseMs);
  const std::string answer = link->RxAvailable() > 0 ? ReadAll(*link) : std::string();
  // The terminal gets the echoed part in front of the answer, and gets it even when the answer is
  // empty and the check ends in kSimOther.
  if (window) Echo(terminal, a.echoed + answer);
  if (answer.empty()) return kSimOther;
  const SimStatus status = ClassifyCpinAnswer(answer);
  // The status is already taken from the local copy, so this drops only bytes that came in after
  // the read.
  link->RxFlush();
  return status;
}

// The texts are string literals, so the caller may keep the pointer and must not free it.
// kSimError and kSimOther differ only in capitals: "SIM Not Ready" is an error answer, "SIM not
// ready" an empty or unknown one.
const char* SimStatusErrorText(SimStatus status) {
  switch (status) {
    case kSimTimeout: return "TIMEOUT expired while running AT+CPIN?";
    case kSimError: return "SIM Not Ready";
    case kSimPin: return "ME is waiting SIM PIN to be given";
    case kSimPuk: return "ME is waiting SIM PUK to be given";
    case kSimPhSpPin: return "ME is waiting service provider personalisation password to be given";
    case kSimPhSpPuk:
      return "ME is waiting service provider personalisation unblocking password to be given";
    case kSimPhSimPin: return "ME is waiting phone-to-SIM card password to be given";
    case kSimPhNetPin: return "ME is waiting network personalisation password to be given";
    case kSimPhNetPuk:
      return "ME is waiting network personalisation unblocking password to be given";
    case kSimPhFsimPin: return "ME is waiting phone-to-very first SIM card password to be given";
    case kSimPhFsimPuk:
      return "ME is waiting phone-to-very first SIM card unblocking password to be given";
    case kSimPhCorpPin: return "ME is waiting corporate personalisation password to be given";
    case kSimPhCorpPuk:
      return "ME is waiting corporate personalisation unblocking password to be given";
    case kSimPhNetsubPin:
      return "ME is waiting network subset personalisation password to be given";
    case kSimPhNetsubPuk:
      return "ME is waiting network subset personalisation unblocking password to be given";
    case kSimOther: return "SIM not ready";
    default: return nullptr;
  }
}

void ShowSimStatusError(SimStatus status, const Notifier& notify) {
  // Both are tested: a code without a text shows nothing, and an empty notify is not called.
  if (const char* text = SimStatusErrorText(status); text && notify) notify(text);
}

bool SimCheckPasses(IAtLink* link, IEchoSink* terminal, const Notifier& notify, SimCheckVariant variant,
                    bool numeric) {
  const SimStatus status = CheckSimStatus(link, terminal, notify, variant, numeric);
  // Codes 0 to 2 pass, so a SIM waiting for PIN2 does not stop the window. "SIM PIN" gives -5,
  // shows its text and returns false; -1 returns false without a second box.
  if (SimStatusGoesOn(status)) return true;
  ShowSimStatusError(status, notify);
  return false;
}

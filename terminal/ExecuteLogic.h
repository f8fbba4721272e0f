#pragma once
// The steps of Execute as plain functions: the log-line time-stamp cut, the
// delay marker, the carriage-return rule, the token substitution, the texts
// logged and echoed, and the setting switches of the command line.

#include <string>
#include <string_view>

#include "LocalTime.h"

// Reads a decimal integer the way the terminal always has: leading blanks
// skipped, an optional sign, digits up to the first other character.
long LeadingInt(std::string_view s);

struct DelayMarker {
  int delayMs = 0;     // 0: no marker
  size_t bracket = 0;  // index of "["
};
// A text ending "[" + 2 to 6 characters + "ms]" carries a pause.
DelayMarker FindDelayMarker(std::string_view text);
// The text without its marker and the blanks or tabs in front of it.
std::string CutDelayMarker(std::string_view text);

// A line re-sent from the Text pane may start with the 14-character time
// prefix or 14 blanks; returns the text without them (or unchanged).
std::string CutLogLineStamp(std::string_view text);

struct ExecuteInput {
  std::string commandLine;  // Latin-1 bytes of the command line
  bool fromLogLine = false;
  bool suppressEcho = false;  // an insert button runs Execute
  bool hexView = false;
  bool showAlways = false;    // "Local Echo"
  bool timeStampOut = false;  // "Loc Echo TS"
  bool usernamePrompt = false;
  bool passwordPrompt = false;
  bool autoEnterApn = false;
  std::string apn;
  bool autoCheckMyNum = false;
  std::string myNum;
  LocalTime time;
};

struct ExecutePlan {
  bool send = false;       // false: nothing logged, echoed or sent
  std::string bytes;       // what goes to the module
  std::string shown;       // the same as it may be shown (secrets masked)
  bool secret = false;     // a login password: no log of any kind sees it
  std::string refusal;     // set: nothing is sent, this is shown instead
  std::string logLine;     // ">>>:  " + command before its CR and the tokens
  std::string hexEcho;     // for the Hex pane when hexView
  std::string localEcho;   // for the Text pane when Local Echo is on
  LocalTime time;
};

ExecutePlan PlanExecute(const ExecuteInput& in);

// Shown and logged in place of a login password.
inline constexpr std::string_view kPasswordMask = "********";

// What Execute does with a plan, over a small interface.
class IExecuteTarget {
 public:
  virtual ~IExecuteTarget() = default;
  virtual void AppendLogLine(const std::string& text, const LocalTime& t) = 0;
  virtual void EchoHex(const std::string& text) = 0;
  virtual void EchoLocal(const std::string& text) = 0;
  // secret: a login password (its echo is masked wherever it comes).
  virtual void SetSentCommand(const std::string& sent, const std::string& shown, bool secret) = 0;
  // Queues bytes for the module; the count queued, or -1 without channel.
  virtual int Write(const std::string& bytes, bool secret) = 0;
  virtual void Notice(const std::string& text) = 0;
  virtual void ClearCommandLine() = 0;
};

// Runs the send steps of a plan; true when the plan was sent whole.
bool RunExecute(const ExecutePlan& plan, bool hexView, bool localEcho, IExecuteTarget& target);

inline constexpr std::string_view kNotSentNotice = "*** command not sent\r\n";
// A token whose setting could end the command or add one is not put in.
inline constexpr std::string_view kApnRefused =
    "*** command not sent: the APN setting holds a quote, a backslash or a control character\r\n";
inline constexpr std::string_view kMyNumRefused =
    "*** command not sent: the own-number setting holds a quote, a backslash or a control character\r\n";

// A line that shows a password masked ("AT+CPIN=****", a login reply's
// "********", the Hex pane's "[AT+CPIN=****]") is not the command that went
// out: sent, the mask would be a wrong password that costs the SIM an
// attempt. The notice when any line of the command line (as Execute would
// send it) is one; empty when none is. PlanExecute refuses such a text
// with it.
std::string MaskedLineRefusal(std::string_view commandLine, bool fromLogLine);
inline constexpr std::string_view kMaskedRefused =
    "*** command not sent: the line shows a password masked, not the password\r\n";

// The setting switches typed while no module is connected.
struct SwitchSettings {
  bool sendInitialAt = true;
  bool dtrLowHigh = false;
};
struct SwitchResult {
  bool recognised = false;  // the command line is emptied
  std::string messages[2];  // texts to show, one per group, may be empty
};
SwitchResult ApplySwitches(std::string_view text, SwitchSettings& settings);

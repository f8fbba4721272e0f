#pragma once
// The program's settings: read once at start, written back when the main
// window closes, worked on in memory in between. CQuillonDlg inherits these
// members, so every window reads them by their usual names through the main
// dialog; Settings() hands the whole record to code that wants a copy.

#include <climits>
#include <map>
#include <string>
#include <vector>

#include "SecretStore.h"
#include "SettingsStore.h"
#include "UserPrompt.h"

struct QuillonSettings {
  std::string m_strComPort = "COM1";       // "ComPort": port name, or a text holding "FTDI"
  std::string m_strComSpeed = "115200";    // "ComSpeed"
  int m_nComParity = 0;                    // "ComParity": 0 None, 1 Even, 2 Odd, 3 Mark, 4 Space
  int m_nComDataBits = 0;                  // "ComDataBits": 0 = 8 bits, 1 = 7
  int m_nComStopBits = 0;                  // "ComStopBits": 0 = 1 stop bit, 1 = 2
  int m_nComFlowControl = 1;               // "ComFlowControl": 0 off, 1 manual RTS/DTR, 2 hardware
  int m_bAutoEnterPIN = 0;                 // "AutoEnterPIN"
  std::string m_strPin;                    // "CPIN_pin": kept in the secret store, never in the file
  int m_bAutoEnterAPN = 0;                 // "AutoEnterAPN"
  std::string m_strApn;                    // "CGDCONT_ip_apn"
  int m_bAutoCheckMyPhoneNbr = 0;          // "AutoCheckMyPhoneNbr"
  std::string m_strMyPhoneNbr;             // "MyPhoneNbr"
  int m_bSendInitialATCommands = 1;        // "SendInitialATCommands"
  int m_bDTRLowHighAfterReboot = 1;        // "DTRLowHighAfterReboot"
  int m_bShowAlways = 0;                   // "showAlways": terminal "Local Echo"
  int m_nTimerSeq = 4;                     // "TimerSeq": seconds between sequenced commands
  int m_bEnableHexTabLog = 0;              // "EnableHexTabLog": terminal "Hex View"
  int m_bTimeInMainTab = 0;                // "TimeInMainTab": terminal "Time Stamp"
  int m_bTimeInMainTabOUT = 0;             // "TimeInMainTabOUT": terminal "Loc Echo TS"
  int m_bHideUnhide[3] = {0, 0, 0};        // "Hide_Unhide_0".."_2": custom command file hidden
  // "UsbModemRules": the maker's USB modem ports, "vvvv:pppp:ii:Name" rules
  // separated by ';' or line breaks; shipped empty.
  std::string m_strUsbModemRules;
  // "FlashToolPath": absolute path of the flashing tool a firmware update is
  // handed to; empty: the program "Vorrak" beside ours.
  std::string m_strFlashToolPath;
  // "PaneScrollbackLines": lines each terminal log pane keeps, 0 = all; the
  // log file keeps everything.
  int m_nPaneScrollbackLines = 100000;
  // Values the load could not take as they stand (unreadable, or a number
  // outside its range) with what the run uses instead, as text. The close
  // leaves them in the file as they were unless the run changed them.
  std::map<std::string, std::string> m_keptInFile;
  // What the load named of the lines the settings file passed over; the
  // close names them again only when the file has changed since.
  std::vector<std::string> m_passedOverAtLoad;

  QuillonSettings& Settings() { return *this; }
  const QuillonSettings& Settings() const { return *this; }
};

enum class SettingKind { Text, Number, Pin };

// The range a number is used in: below min it becomes below, above max it
// becomes above (the Settings window's range where it has one, else the
// meaning its users give other values).
struct NumberRange {
  int min = INT_MIN;
  int max = INT_MAX;
  int below = INT_MIN;
  int above = INT_MAX;
  int Apply(int v) const { return v < min ? below : v > max ? above : v; }
};

// Lines each terminal pane keeps at most (0 keeps all).
inline constexpr int kMaxPaneScrollbackLines = 1000000;

// One value of the settings key: its name, where it lives in the record, what
// a new key is seeded with, and the texts shown when a write fails.
struct SettingEntry {
  const char* name;
  SettingKind kind;
  std::string* (*text)(QuillonSettings&);  // Text and Pin
  int* (*number)(QuillonSettings&);        // Number
  bool seedOnCreate;
  const char* seedText;
  int seedNumber;
  const char* createMessage;  // writing the seed of a new key failed
  const char* fillMessage;    // writing a missing value failed
  const char* saveMessage;    // writing at close failed
  NumberRange range = {};     // Number
};

// The values in read and write order.
const SettingEntry* SettingsTable(size_t* count);

// Name under which the SIM PIN is kept in the secret store; the settings file
// only ever had it as a legacy clear-text value, which the load moves out.
inline constexpr const char* kPinSecretName = "CPIN_pin";

// Opens (or creates and seeds) the key and reads every value into settings,
// filling missing values from the record's current values; numbers are
// brought into their range. Values of the wrong type, unparseable or too
// long keep the record's value and are named in one message, with the lines
// the store passed over. A missing value that cannot be written is reported
// and the load goes on: what was read is kept. When the key cannot be opened
// or created (or seeded) the message has been shown, settings is untouched
// and the result is false.
bool LoadSettings(ISettingsStore& store, ISecretStore& secrets, IUserPrompt& prompt,
                  QuillonSettings& settings);

// Shown at the close when the settings file holds lines a write would drop
// and no copy of it could be kept: nothing of the file is written.
extern const char* const kNotWrittenWithoutCopy;

// Writes every value in table order, except those the load kept in the file
// and the run did not change; stops at the first failure of the file with
// its message. Lines the file passed over are named only when the load did
// not name them; when no copy of them could be kept the file is not written
// (kNotWrittenWithoutCopy). The PIN goes to the secret store only: when that
// store refuses it, its message is shown once and the file is still written
// whole. True when everything was saved.
bool SaveSettings(ISettingsStore& store, ISecretStore& secrets, IUserPrompt& prompt,
                  const QuillonSettings& settings);

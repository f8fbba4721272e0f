#include "QuillonSettings.h"

#include <algorithm>

namespace {

constexpr NumberRange kFlag{0, 1, 1, 1};          // any other value is "on"
constexpr NumberRange kParity{0, 4, 0, 0};        // others are None, as Connect takes them
constexpr NumberRange kOneBit{0, 1, 0, 0};        // others are 8 data bits / 1 stop bit
constexpr NumberRange kFlow{0, 2, 0, 0};          // others are no flow control
constexpr NumberRange kTimerSeq{1, 180, 1, 180};  // the Settings window's range
constexpr NumberRange kScrollback{0, kMaxPaneScrollbackLines, 100000, kMaxPaneScrollbackLines};

#define TEXT(member) [](QuillonSettings& s) -> std::string* { return &s.member; }, nullptr
#define NUMBER(member) nullptr, [](QuillonSettings& s) -> int* { return &s.member; }

const SettingEntry kTable[] = {
    {"ComPort", SettingKind::Text, TEXT(m_strComPort), true, "COM1", 0,
     "failed to set com port registry value", "failed to set port registry value",
     "failed to set COM port registry value"},
    {"ComSpeed", SettingKind::Text, TEXT(m_strComSpeed), true, "115200", 0,
     "failed to set com speed registry value", "failed to set port registry value",
     "failed to set COM speed registry value"},
    {"ComParity", SettingKind::Number, NUMBER(m_nComParity), true, nullptr, 0,
     "failed to set com parity registry value", "failed to create port registry value",
     "failed to set COM parity registry value", kParity},
    {"ComDataBits", SettingKind::Number, NUMBER(m_nComDataBits), true, nullptr, 0,
     "failed to set com data bits registry value", "failed to create port registry value",
     "failed to set COM data bits registry value", kOneBit},
    {"ComStopBits", SettingKind::Number, NUMBER(m_nComStopBits), true, nullptr, 0,
     "failed to set com stop bits registry value", "failed to create port registry value",
     "failed to set COM stop bits registry value", kOneBit},
    {"ComFlowControl", SettingKind::Number, NUMBER(m_nComFlowControl), true, nullptr, 0,
     "failed to set com flow control registry value", "failed to create port registry value",
     "failed to create COM flow control registry value", kFlow},
    {"AutoEnterPIN", SettingKind::Number, NUMBER(m_bAutoEnterPIN), true, nullptr, 0,
     "failed to set com auto enter PIN registry value", "failed to create port registry value",
     "failed to set Auto Enter PIN registry value", kFlag},
    {"CPIN_pin", SettingKind::Pin, TEXT(m_strPin), false, nullptr, 0, nullptr,
     "failed to set port registry value", "failed to set CPIN PIN registry value"},
    {"AutoEnterAPN", SettingKind::Number, NUMBER(m_bAutoEnterAPN), false, nullptr, 0, nullptr,
     "failed to create port registry value", "failed to set Auto Enter APN registry value", kFlag},
    {"CGDCONT_ip_apn", SettingKind::Text, TEXT(m_strApn), false, nullptr, 0, nullptr,
     "failed to set port registry value", "failed to set CGDCONT IP APN registry value"},
    {"AutoCheckMyPhoneNbr", SettingKind::Number, NUMBER(m_bAutoCheckMyPhoneNbr), false, nullptr,
     0, nullptr, "failed to create port registry value",
     "failed to set Auto Check Phone Nbr registry value", kFlag},
    {"MyPhoneNbr", SettingKind::Text, TEXT(m_strMyPhoneNbr), false, nullptr, 0, nullptr,
     "failed to set port registry value", "failed to set Own Phone Nbr registry value"},
    {"SendInitialATCommands", SettingKind::Number, NUMBER(m_bSendInitialATCommands), false,
     nullptr, 0, nullptr, "failed to set SendInitialATCommands registry value",
     "failed to set secr00 registry value", kFlag},
    {"DTRLowHighAfterReboot", SettingKind::Number, NUMBER(m_bDTRLowHighAfterReboot), true,
     nullptr, 0, "failed to set DTRLowHighAfterReboot registry value",
     "failed to set DTRLowHighAfterReboot registry value", "failed to set secr02 registry value", kFlag},
    {"showAlways", SettingKind::Number, NUMBER(m_bShowAlways), false, nullptr, 0, nullptr,
     "failed to set showAlways registry value", "failed to set secr04 registry value", kFlag},
    // A new key starts with 4 s: 0 would end every sequence after its first command.
    {"TimerSeq", SettingKind::Number, NUMBER(m_nTimerSeq), true, nullptr, 4,
     "failed to set timer registry value", "failed to set port registry value",
     "failed to set TimerSeq registry value", kTimerSeq},
    {"EnableHexTabLog", SettingKind::Number, NUMBER(m_bEnableHexTabLog), false, nullptr, 0,
     nullptr, "failed to create Enable Hex Tab Log value",
     "failed to set Enable Hex Tab Log registry value", kFlag},
    {"TimeInMainTab", SettingKind::Number, NUMBER(m_bTimeInMainTab), false, nullptr, 0, nullptr,
     "failed to create Time In Main Tab value", "failed to set Time In Main Tab registry value", kFlag},
    {"TimeInMainTabOUT", SettingKind::Number, NUMBER(m_bTimeInMainTabOUT), false, nullptr, 0,
     nullptr, "failed to create Time In Main Tab OUT value",
     "failed to set Time In Main Tab OUT registry value", kFlag},
    {"Hide_Unhide_0", SettingKind::Number, NUMBER(m_bHideUnhide[0]), false, nullptr, 0, nullptr,
     "failed to set Hide_Unhide_0 registry value",
     "failed to set File Custom 0 visibility registry value", kFlag},
    {"Hide_Unhide_1", SettingKind::Number, NUMBER(m_bHideUnhide[1]), false, nullptr, 0, nullptr,
     "failed to set Hide_Unhide_1 registry value",
     "failed to set File Custom 1 visibility registry value", kFlag},
    {"Hide_Unhide_2", SettingKind::Number, NUMBER(m_bHideUnhide[2]), false, nullptr, 0, nullptr,
     "failed to set Hide_Unhide_2 registry value",
     "failed to set File Custom 2 visibility registry value", kFlag},
    {"UsbModemRules", SettingKind::Text, TEXT(m_strUsbModemRules), false, nullptr, 0, nullptr,
     "failed to set UsbModemRules registry value",
     "failed to set USB modem rules registry value"},
    {"FlashToolPath", SettingKind::Text, TEXT(m_strFlashToolPath), false, nullptr, 0, nullptr,
     "failed to set FlashToolPath registry value",
     "failed to set flashing tool path registry value"},
    {"PaneScrollbackLines", SettingKind::Number, NUMBER(m_nPaneScrollbackLines), false, nullptr, 0,
     nullptr, "failed to set PaneScrollbackLines registry value",
     "failed to set Pane Scrollback Lines registry value", kScrollback},
};

#undef TEXT
#undef NUMBER

// Reads one value into rec, a number brought into its range. Missing: false
// (the caller fills it). Any other problem leaves rec's value as it is and
// names the value in unread. What rec holds instead of the stored value is
// noted in its m_keptInFile.
bool ReadInto(ISettingsStore& store, const SettingEntry& e, QuillonSettings& rec,
              std::vector<std::string>* unread) {
  ReadStatus st;
  std::string used;
  if (e.kind == SettingKind::Number) {
    int32_t n = 0;
    st = store.ReadNumber(e.name, n);
    if (st == ReadStatus::Ok) {
      const int in = e.range.Apply(n);
      if (in != n) used = std::to_string(in);
      *e.number(rec) = in;
    } else {
      used = std::to_string(*e.number(rec));
    }
  } else {
    std::string t;
    st = store.ReadText(e.name, t);
    if (st == ReadStatus::Ok)
      *e.text(rec) = std::move(t);
    else
      used = *e.text(rec);
  }
  if (st == ReadStatus::Missing) return false;
  if (st != ReadStatus::Ok && unread)
    unread->push_back(std::string(e.name) + ": could not be read; \"" + used + "\" is used");
  if (st != ReadStatus::Ok || (!used.empty() && e.kind == SettingKind::Number))
    rec.m_keptInFile[e.name] = used;
  return true;
}

std::string CurrentText(const SettingEntry& e, QuillonSettings& rec) {
  return e.kind == SettingKind::Number ? std::to_string(*e.number(rec)) : *e.text(rec);
}

bool WriteFrom(ISettingsStore& store, const SettingEntry& e, QuillonSettings& rec) {
  if (e.kind == SettingKind::Number) return store.WriteNumber(e.name, *e.number(rec));
  return store.WriteText(e.name, *e.text(rec));
}

// The PIN: a legacy clear-text value in the file is moved to the secret store
// and removed from the file; otherwise the secret store holds it.
void LoadPin(ISettingsStore& store, ISecretStore& secrets, QuillonSettings& rec) {
  std::string legacy;
  const ReadStatus st = store.ReadText(kPinSecretName, legacy);
  if (st == ReadStatus::Ok) {
    rec.m_strPin = legacy;
    secrets.Store(kPinSecretName, legacy);
  }
  if (st == ReadStatus::Ok || st == ReadStatus::BadType) {
    // Whatever sits under that name in the file must not stay there.
    store.Remove(kPinSecretName);
    if (st == ReadStatus::Ok) return;
  }
  std::string pin;
  if (secrets.Lookup(kPinSecretName, pin) == SecretStatus::Ok) rec.m_strPin = std::move(pin);
}

// One message for what the store passed over and the values that could not
// be read.
std::string PassedOverText(const std::vector<std::string>& passed, const std::vector<std::string>& unread,
                           const std::string& copy) {
  std::string text = "Some settings could not be read and were passed over:";
  for (const std::string& p : passed) text += "\n  settings file " + p;
  for (const std::string& u : unread) text += "\n  " + u;
  text += "\nEvery setting that could be read is used.";
  if (!passed.empty())
    text += copy.empty() ? "\nNo copy of the settings file could be kept beside it, so the settings are not "
                           "written back."
                         : "\nThe settings file is written back without the lines passed over; it is kept "
                           "as it was in " + copy + ".";
  return text;
}

}  // namespace

const char* const kNotWrittenWithoutCopy =
    "The settings were not saved: the settings file is not written because no copy of it could be kept "
    "beside it, and writing it would drop the lines it passed over.";

const SettingEntry* SettingsTable(size_t* count) {
  *count = std::size(kTable);
  return kTable;
}

bool LoadSettings(ISettingsStore& store, ISecretStore& secrets, IUserPrompt& prompt,
                  QuillonSettings& settings) {
  if (!store.Open()) {
    if (!store.Create()) {
      prompt.Warn("failed to create port registry");
      return false;
    }
    for (const SettingEntry& e : kTable) {
      if (!e.seedOnCreate) continue;
      const bool ok = e.kind == SettingKind::Number ? store.WriteNumber(e.name, e.seedNumber)
                                                    : store.WriteText(e.name, e.seedText);
      if (!ok) {
        store.Close();
        prompt.Warn(e.createMessage);
        return false;
      }
    }
  }
  QuillonSettings work = settings;
  work.m_keptInFile.clear();
  std::vector<std::string> unread;
  // Without a copy of what the file passed over nothing is written, which
  // the message below says; no fill is tried.
  bool fillFailed = store.NoCopyKept();
  for (const SettingEntry& e : kTable) {
    if (e.kind == SettingKind::Pin) {
      LoadPin(store, secrets, work);
      continue;
    }
    if (ReadInto(store, e, work, &unread)) continue;
    // Missing: fill it from the current value, then read it back. A store
    // that refuses the write costs none of the values that were read.
    if (fillFailed) continue;
    if (!WriteFrom(store, e, work)) {
      fillFailed = true;
      prompt.Warn(e.fillMessage);
      continue;
    }
    ReadInto(store, e, work, &unread);
  }
  std::vector<std::string> passed = store.PassedOver();
  const std::string copy = store.CopyKept();
  store.Close();
  work.m_passedOverAtLoad = passed;
  settings = work;
  if (!passed.empty() || !unread.empty()) prompt.Warn(PassedOverText(passed, unread, copy));
  return true;
}

bool SaveSettings(ISettingsStore& store, ISecretStore& secrets, IUserPrompt& prompt,
                  const QuillonSettings& settings) {
  if (!store.Open()) {
    prompt.Warn("failed to open the registry");
    return false;
  }
  // Lines added to the file while the program ran; what the load named
  // is not named again.
  const std::vector<std::string> passed = store.PassedOver();
  const bool named = std::any_of(passed.begin(), passed.end(), [&](const std::string& p) {
    return std::find(settings.m_passedOverAtLoad.begin(), settings.m_passedOverAtLoad.end(), p) ==
           settings.m_passedOverAtLoad.end();
  });
  if (named) prompt.Warn(PassedOverText(passed, {}, store.CopyKept()));
  // Writing would drop those lines, and no copy of them could be kept.
  const bool fileRefused = store.NoCopyKept();
  if (fileRefused && !named) prompt.Warn(kNotWrittenWithoutCopy);
  QuillonSettings rec = settings;
  bool pinSaved = true;
  for (const SettingEntry& e : kTable) {
    if (e.kind == SettingKind::Pin) {
      // A locked keyring whose prompt was dismissed refuses the PIN; that
      // must not cost the values after it, which live in the file.
      if (!secrets.Store(kPinSecretName, rec.m_strPin)) {
        pinSaved = false;
        prompt.Warn(e.saveMessage);
      }
      continue;
    }
    if (fileRefused) continue;
    // What the load could not take as it stood stays as the user wrote it,
    // unless the run changed it.
    const auto kept = rec.m_keptInFile.find(e.name);
    if (kept != rec.m_keptInFile.end() && kept->second == CurrentText(e, rec)) continue;
    if (!WriteFrom(store, e, rec)) {
      store.Close();
      prompt.Warn(e.saveMessage);
      return false;
    }
  }
  store.Close();
  return pinSaved && !fileRefused;
}

#include "QuillonSettings.h"

namespace {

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
     "failed to set COM parity registry value"},
    {"ComDataBits", SettingKind::Number, NUMBER(m_nComDataBits), true, nullptr, 0,
     "failed to set com data bits registry value", "failed to create port registry value",
     "failed to set COM data bits registry value"},
    {"ComStopBits", SettingKind::Number, NUMBER(m_nComStopBits), true, nullptr, 0,
     "failed to set com stop bits registry value", "failed to create port registry value",
     "failed to set COM stop bits registry value"},
    {"ComFlowControl", SettingKind::Number, NUMBER(m_nComFlowControl), true, nullptr, 0,
     "failed to set com flow control registry value", "failed to create port registry value",
     "failed to create COM flow control registry value"},
    {"AutoEnterPIN", SettingKind::Number, NUMBER(m_bAutoEnterPIN), true, nullptr, 0,
     "failed to set com auto enter PIN registry value", "failed to create port registry value",
     "failed to set Auto Enter PIN registry value"},
    {"CPIN_pin", SettingKind::Pin, TEXT(m_strPin), false, nullptr, 0, nullptr,
     "failed to set port registry value", "failed to set CPIN PIN registry value"},
    {"AutoEnterAPN", SettingKind::Number, NUMBER(m_bAutoEnterAPN), false, nullptr, 0, nullptr,
     "failed to create port registry value", "failed to set Auto Enter APN registry value"},
    {"CGDCONT_ip_apn", SettingKind::Text, TEXT(m_strApn), false, nullptr, 0, nullptr,
     "failed to set port registry value", "failed to set CGDCONT IP APN registry value"},
    {"AutoCheckMyPhoneNbr", SettingKind::Number, NUMBER(m_bAutoCheckMyPhoneNbr), false, nullptr,
     0, nullptr, "failed to create port registry value",
     "failed to set Auto Check Phone Nbr registry value"},
    {"MyPhoneNbr", SettingKind::Text, TEXT(m_strMyPhoneNbr), false, nullptr, 0, nullptr,
     "failed to set port registry value", "failed to set Own Phone Nbr registry value"},
    {"SendInitialATCommands", SettingKind::Number, NUMBER(m_bSendInitialATCommands), false,
     nullptr, 0, nullptr, "failed to set SendInitialATCommands registry value",
     "failed to set secr00 registry value"},
    {"DTRLowHighAfterReboot", SettingKind::Number, NUMBER(m_bDTRLowHighAfterReboot), true,
     nullptr, 0, "failed to set DTRLowHighAfterReboot registry value",
     "failed to set DTRLowHighAfterReboot registry value", "failed to set secr02 registry value"},
    {"showAlways", SettingKind::Number, NUMBER(m_bShowAlways), false, nullptr, 0, nullptr,
     "failed to set showAlways registry value", "failed to set secr04 registry value"},
    // A new key starts with 4 s: 0 would end every sequence after its first command.
    {"TimerSeq", SettingKind::Number, NUMBER(m_nTimerSeq), true, nullptr, 4,
     "failed to set timer registry value", "failed to set port registry value",
     "failed to set TimerSeq registry value"},
    {"EnableHexTabLog", SettingKind::Number, NUMBER(m_bEnableHexTabLog), false, nullptr, 0,
     nullptr, "failed to create Enable Hex Tab Log value",
     "failed to set Enable Hex Tab Log registry value"},
    {"TimeInMainTab", SettingKind::Number, NUMBER(m_bTimeInMainTab), false, nullptr, 0, nullptr,
     "failed to create Time In Main Tab value", "failed to set Time In Main Tab registry value"},
    {"TimeInMainTabOUT", SettingKind::Number, NUMBER(m_bTimeInMainTabOUT), false, nullptr, 0,
     nullptr, "failed to create Time In Main Tab OUT value",
     "failed to set Time In Main Tab OUT registry value"},
    {"Hide_Unhide_0", SettingKind::Number, NUMBER(m_bHideUnhide[0]), false, nullptr, 0, nullptr,
     "failed to set Hide_Unhide_0 registry value",
     "failed to set File Custom 0 visibility registry value"},
    {"Hide_Unhide_1", SettingKind::Number, NUMBER(m_bHideUnhide[1]), false, nullptr, 0, nullptr,
     "failed to set Hide_Unhide_1 registry value",
     "failed to set File Custom 1 visibility registry value"},
    {"Hide_Unhide_2", SettingKind::Number, NUMBER(m_bHideUnhide[2]), false, nullptr, 0, nullptr,
     "failed to set Hide_Unhide_2 registry value",
     "failed to set File Custom 2 visibility registry value"},
    {"UsbModemRules", SettingKind::Text, TEXT(m_strUsbModemRules), false, nullptr, 0, nullptr,
     "failed to set UsbModemRules registry value",
     "failed to set USB modem rules registry value"},
    {"FlashToolPath", SettingKind::Text, TEXT(m_strFlashToolPath), false, nullptr, 0, nullptr,
     "failed to set FlashToolPath registry value",
     "failed to set flashing tool path registry value"},
    {"PaneScrollbackLines", SettingKind::Number, NUMBER(m_nPaneScrollbackLines), false, nullptr, 0,
     nullptr, "failed to set PaneScrollbackLines registry value",
     "failed to set Pane Scrollback Lines registry value"},
};

#undef TEXT
#undef NUMBER

// Reads one value into rec. Missing: false (the caller fills it). Any other
// problem leaves rec's value as it is.
bool ReadInto(ISettingsStore& store, const SettingEntry& e, QuillonSettings& rec) {
  ReadStatus st;
  if (e.kind == SettingKind::Number) {
    int32_t n = 0;
    st = store.ReadNumber(e.name, n);
    if (st == ReadStatus::Ok) *e.number(rec) = n;
  } else {
    std::string t;
    st = store.ReadText(e.name, t);
    if (st == ReadStatus::Ok) *e.text(rec) = std::move(t);
  }
  return st != ReadStatus::Missing;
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

}  // namespace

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
  for (const SettingEntry& e : kTable) {
    if (e.kind == SettingKind::Pin) {
      LoadPin(store, secrets, work);
      continue;
    }
    if (ReadInto(store, e, work)) continue;
    // Missing: fill it from the current value, then read it back.
    if (!WriteFrom(store, e, work)) {
      store.Close();
      prompt.Warn(e.fillMessage);
      return false;
    }
    ReadInto(store, e, work);
  }
  store.Close();
  settings = work;
  return true;
}

bool SaveSettings(ISettingsStore& store, ISecretStore& secrets, IUserPrompt& prompt,
                  const QuillonSettings& settings) {
  if (!store.Open()) {
    prompt.Warn("failed to open the registry");
    return false;
  }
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
    if (!WriteFrom(store, e, rec)) {
      store.Close();
      prompt.Warn(e.saveMessage);
      return false;
    }
  }
  store.Close();
  return pinSaved;
}

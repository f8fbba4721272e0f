#pragma once
// The "Settings" tab: SIM PIN, APN, own number with their switches, and the
// sequencer delay, which is written to the main dialog at once.

#include <QWidget>

#include "SettingsRules.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class CSettingsDlg;

class CPIN_APNSettingsDlg : public QWidget {
 public:
  explicit CPIN_APNSettingsDlg(QWidget* parent = nullptr);

  // Until the owner is set, delay changes are not passed on.
  void SetOwner(CSettingsDlg* owner) { m_pOwner = owner; }

  // Data exchange with the page's half of the values.
  void SetValues(const PageValues& p);
  void ReadValues(PageValues& p) const;

  // The delay shown in the spin, without passing it on.
  void SetTimerValue(int seconds);
  int TimerValue() const { return m_nTimerValue; }

  // While connected the PIN and its switch are locked; APN and own number stay editable.
  void SetConnected(bool connected);
  // off: the SIM rejected the stored PIN, so automatic entry is off for this
  // run; the switch shows it unticked and says why.
  void ShowPinAutoEntryOff(bool off);

  QCheckBox* m_checkPin = nullptr;   // 1087
  QLineEdit* m_editPin = nullptr;    // 1048
  QCheckBox* m_checkApn = nullptr;   // 1175
  QLineEdit* m_editApn = nullptr;    // 1174
  QCheckBox* m_checkMyNum = nullptr; // 1187
  QLineEdit* m_editMyNum = nullptr;  // 1186
  QSpinBox* m_spinTimer = nullptr;   // 1188 with its edit 1189

 private:
  void OnTimerChanged(int value);

  CSettingsDlg* m_pOwner = nullptr;
  int m_nTimerValue = kTimerSeqMin;
  bool m_bSettingTimer = false;
};

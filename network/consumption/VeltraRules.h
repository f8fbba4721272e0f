#pragma once
// The Rules page of the consumption monitor: ten inner tabs "Rule 1" to
// "Rule 10" over one rule editor, which shows the rule of the tab pressed
// and writes it with AT#CONSUMECFG=.

#include <QWidget>

#include "ConsumeRecords.h"
#include "VeltraTabbedPage.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class CVeltraTabRuleDlg;

class CVeltraSingleRule : public QWidget {
 public:
  explicit CVeltraSingleRule(CVeltraTabRuleDlg* owner, QWidget* parent = nullptr);

  void ShowRule(ConsumeRule rule);
  // After a save the module took.
  void ReadForm(ConsumeRule& rule) const;
  // The service code of the checked radios.
  int CheckForm();
  // Save's exchange: true when the module answered OK.
  bool WriteRule();
  void OnBnClickedSave();
  void OnBnClickedRuleEnabled();
  void OnBnClickedRuleDisabled();

  int m_nRuleId = 1;  // the rule a save writes
  int m_nEnabled = 0;
  int m_nServiceCode = 0;
  int m_nAction = 0;

  QRadioButton* m_radioEnabled = nullptr;   // "Rule Is Enabled"
  QRadioButton* m_radioDisabled = nullptr;  // "Rule Is NOT Enabled"
  QRadioButton* m_radioSms = nullptr;
  QRadioButton* m_radioCall = nullptr;
  QRadioButton* m_radioIp = nullptr;
  QCheckBox* m_checkHeader = nullptr;  // "IP with Header"
  QRadioButton* m_radioSent = nullptr;
  QRadioButton* m_radioReceived = nullptr;
  QRadioButton* m_radioTotal = nullptr;
  QLineEdit* m_editThreshold = nullptr;
  QLineEdit* m_editDuration = nullptr;
  QComboBox* m_comboAction = nullptr;  // "ACTION 1" to "ACTION 5"
  QPushButton* m_btnSave = nullptr;

 private:
  CVeltraTabRuleDlg* m_owner;
};

class CVeltraTabRuleDlg : public CVeltraTabbedPage {
 public:
  explicit CVeltraTabRuleDlg(CVeltraDlg* owner);

  // The rule of inner tab k into the editor.
  void Select(int k) override;

  ConsumeRules m_Rules{};
  CVeltraSingleRule* m_Editor = nullptr;
};

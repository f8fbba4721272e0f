#pragma once
// The Actions page of the consumption monitor: five inner tabs "Action 1"
// to "Action 5" over one action editor, which shows the alert action of the
// tab pressed (block or unblock a service, an SMS or a TCP line) and writes
// it with AT#EVMONI= and AT#ENAEVMONI=1.

#include <QWidget>

#include "ConsumeCommands.h"
#include "ConsumeRecords.h"
#include "VeltraTabbedPage.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class CVeltraTabAction;

class CVeltraSingleAction : public QWidget {
 public:
  explicit CVeltraSingleAction(CVeltraTabAction* owner, QWidget* parent = nullptr);

  void ClearForm();
  void ShowAction(ConsumeAction action);
  // After a save the module took: what was written.
  void ReadForm(ConsumeAction& action) const;
  // What the form holds, for the save.
  ActionForm Form() const;
  // Save's exchanges: true when the module took them all.
  bool WriteAction();
  void OnBnClickedSave();

  int m_nKind = kActionNone;
  int m_nActionNumber = 1;

  QRadioButton* m_radioNotEnabled = nullptr;  // "Action Is NOT Enabled"
  QRadioButton* m_radioEnabled = nullptr;     // "Action Is Enabled"
  QRadioButton* m_radioBlock = nullptr;       // "Block Service"
  QRadioButton* m_radioUnblock = nullptr;     // "Unblock Service"
  QComboBox* m_comboService = nullptr;
  QRadioButton* m_radioSms = nullptr;  // "Alert via SMS"
  QLineEdit* m_editTelNbr = nullptr;
  QPlainTextEdit* m_editText = nullptr;  // the SMS or TCP alert text
  QRadioButton* m_radioTcp = nullptr;    // "Alert via TCP"
  QLineEdit* m_editAddress = nullptr;
  QLineEdit* m_editPort = nullptr;
  QPushButton* m_btnSave = nullptr;
  QButtonGroup* m_kindGroup = nullptr;
  QButtonGroup* m_enabledGroup = nullptr;

 private:
  CVeltraTabAction* m_owner;
};

class CVeltraTabAction : public CVeltraTabbedPage {
 public:
  explicit CVeltraTabAction(CVeltraDlg* owner);

  void Select(int k) override;
  // The TCP radio, address and port by m_bTcpAllowed.
  void EnableTcpControls();

  int m_bTcpAllowed = 1;
  ConsumeActions m_Actions{};
  CVeltraSingleAction* m_Editor = nullptr;
};

#pragma once
// The entry editor of the SIM phonebook window: a name and a number, in add
// mode (empty) or modify mode (the picked entry's values). OK takes a valid
// number and a name the list can show; anything else keeps the editor open
// with a message.

#include <QDialog>

#include <string>

#include "BackgroundPainter.h"
#include "ModuleWait.h"

class QGroupBox;
class QLineEdit;
class QPushButton;

class CAddPbEntryDlg : public QDialog {
  Q_OBJECT
 public:
  // notify shows the editor's messages.
  CAddPbEntryDlg(QWidget* owner, Notifier notify);

  // Set before the editor runs.
  bool m_bModify = false;
  std::string m_strName, m_strNumber;
  // After a valid OK: the name and the number without separators.
  std::string m_strNewName, m_strNewNumber;

  // Takes the members into the window (title, edits), centred on the owner.
  void OnInitDialog();
  void OnOK();

  QLineEdit* m_wndName = nullptr;    // at most 14 characters
  QLineEdit* m_wndNumber = nullptr;  // at most 20
  QGroupBox* m_grpName = nullptr;    // "Text associated"
  QGroupBox* m_grpNumber = nullptr;  // "Telephone number"
  QPushButton* m_btnOk = nullptr;
  QPushButton* m_btnCancel = nullptr;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  Notifier m_notify;
  CBackgroundPainter m_background;
  bool m_initialised = false;
};

#pragma once
// The General page of the consumption monitor: counting on or off, how the
// counters are stored and with which period (OK and Cancel), the grid of
// which rule triggers which action, "Get status", and the window's notice.

#include <QWidget>
#include <array>

#include "ConsumeParse.h"
#include "EnaConsumeForm.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedLayout;
class CTriStateCheckBox;
class CVeltraDlg;

class CVeltraGeneralDlg : public QWidget {
 public:
  explicit CVeltraGeneralDlg(CVeltraDlg* owner);

  // Every setting from the module (through the window); only while the
  // feature is present.
  void ReadAllSettings();
  // A read's counting values into the controls.
  void ShowEnaConsume(const EnaConsumeValues& v);
  void ClearGrid();
  void ShowGrid(const ConsumeRules& rules);
  int CellState(int ruleId, int action) const;

  // The notice over the grid: "module not connected", or the feature's
  // absence; hidden while the feature is there.
  void SetNotice(const QString& text);
  void ShowNotice(bool shown);
  bool NoticeShown() const;
  // Everything but the notice.
  void SetContentEnabled(bool enabled);

  // Handlers.
  void OnBnClickedDisableConsume() { SelectState(0); }
  void OnBnClickedDisableExceptLifeCounter() { SelectState(1); }
  void OnBnClickedEnableConsume() { SelectState(2); }
  void OnBnClickedStoreAtShutdown() { SelectMode(0); }
  void OnBnClickedStorePeriodically() { SelectMode(1); }
  void OnEnUpdateStoringPeriod();
  void OnBnClickedGetStatus() { ReadAllSettings(); }
  void OnBnClickedOk();
  void OnBnClickedCancel();

  const EnaConsumeForm& Form() const { return m_form; }

  QRadioButton* m_radioDisable = nullptr;            // "Disable Consume"
  QRadioButton* m_radioExceptLifeCounter = nullptr;  // "Disable Except Life Counter"
  QRadioButton* m_radioEnable = nullptr;             // "Enable Consume"
  QRadioButton* m_radioStoreShutdown = nullptr;      // "Store at shutdown"
  QRadioButton* m_radioStorePeriodic = nullptr;      // "Store at shutdown\nand periodically"
  QLineEdit* m_editPeriod = nullptr;
  QPushButton* m_btnGetStatus = nullptr;
  QPushButton* m_btnOk = nullptr;
  QPushButton* m_btnCancel = nullptr;
  QLabel* m_notice = nullptr;
  std::array<std::array<CTriStateCheckBox*, kConsumeActions>, kConsumeRules> m_cells{};

 private:
  void SelectState(int state);
  void SelectMode(int mode);
  // The controls from the form.
  void ShowForm();

  CVeltraDlg* m_owner;
  EnaConsumeForm m_form;
  QWidget* m_content = nullptr;
  QWidget* m_grid = nullptr;
  QStackedLayout* m_gridOrNotice = nullptr;
  bool m_showing = false;  // the controls are being set from the form
};

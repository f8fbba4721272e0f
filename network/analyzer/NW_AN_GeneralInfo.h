#pragma once
// The analyzer's "General Information" page: registration with its lamp,
// identity rows, operator and technology, the operator list with operator
// and automatic selection, network mode and IoT technology. Its logic is
// CGeneralInfoLogic; this class places the controls and turns their events
// into the logic's handlers.

#include "AnalyzerPage.h"
#include "GeneralInfoLogic.h"

class CZarelNetworkAnalyzer;
class ISession;
class QComboBox;
class QTableWidget;

class CNW_AN_GeneralInfo : public CAnalyzerPage {
  Q_OBJECT
 public:
  using CellsRefresh = analyzer::CGeneralInfoLogic::CellsRefresh;
  CNW_AN_GeneralInfo(CZarelNetworkAnalyzer& analyzer, ISession& session, CellsRefresh refreshCells,
                     QWidget* parent = nullptr);

  analyzer::CGeneralInfoLogic& Logic() { return m_logic; }

  void OnBnClickedRefresh();
  void OnBnClickedOperatorList();
  void OnBnClickedSelectOperator();
  void OnBnClickedAutomaticSel();
  void OnBnClickedSelectMode();
  void OnBnClickedSelectIotTech();
  // After any refresh: the lamp and the registration text take their colours.
  void UpdateRegistrationColours();
  // The page's width with the mode combos wide enough for their texts.
  int NeededWidth() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  static constexpr int kComboX = 399;
  static constexpr int kButtonWidth = 110;
  void LayOutRightColumn();
  // Runs a handler as one analyzer action, then repaints the colours.
  void Run(void (analyzer::CGeneralInfoLogic::*handler)(IAtLink&));

  CZarelNetworkAnalyzer& m_analyzer;
  analyzer::CGeneralInfoLogic m_logic;
  QTableWidget* m_list = nullptr;
  QWidget* m_lamp = nullptr;
  QWidget* m_registration = nullptr;
  bool m_skipRelease = false;  // the release that ends a double-click
  int m_comboWidth = 164;
};

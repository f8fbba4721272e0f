#pragma once
// The analyzer's "Cells Information" page: access technology, band labels,
// serving-cell line and, for 2G and 3G, the cell table. Its logic is
// CCellsLogic; "Refresh Table" runs RefreshCells alone.

#include "AnalyzerPage.h"
#include "CellsLogic.h"

class CZarelNetworkAnalyzer;
class ISession;
class QPushButton;
class QTableWidget;

class CNetworkAnalyzerCelssInformation : public CAnalyzerPage {
  Q_OBJECT
 public:
  CNetworkAnalyzerCelssInformation(CZarelNetworkAnalyzer& analyzer, ISession& session,
                                   QWidget* parent = nullptr);

  bool RefreshCells(IAtLink& link, bool lockHeld) { return m_logic.RefreshCells(link, lockHeld); }
  void OnBnClickedRefreshTable();
  analyzer::CCellsLogic& Logic() { return m_logic; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  CZarelNetworkAnalyzer& m_analyzer;
  analyzer::CCellsLogic m_logic;
  QPushButton* m_btnRefreshTable = nullptr;
};

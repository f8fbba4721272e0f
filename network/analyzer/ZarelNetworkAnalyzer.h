#pragma once
// The network analyzer window: a tab control with the "General Information"
// and "Cells Information" pages. While it is open the terminal and the main
// window are disabled, so that its pages alone talk to the module; closing
// it (its close box, Esc, or its Close button) enables them again. Each
// opening makes a new window whose pages start empty.
//
// Its first refresh runs once the window has been shown and painted. Every
// page action blocks the user's input until the module has answered (the
// window keeps painting); a close asked for meanwhile is done afterwards.

#include <QDialog>

#include <functional>

#include "AtLink.h"
#include "Session.h"

class IClock;
class QPushButton;
class QTabWidget;
class CNW_AN_GeneralInfo;
class CNetworkAnalyzerCelssInformation;

class CZarelNetworkAnalyzer : public QDialog {
  Q_OBJECT
 public:
  // sleeper: the pauses between and after commands (null: real time).
  CZarelNetworkAnalyzer(ISession& session, IClock* sleeper = nullptr, QWidget* parent = nullptr);
  ~CZarelNetworkAnalyzer() override;

  // One page action over a fresh link to the session's channel: the wait
  // cursor, no second action meanwhile. False when another one runs.
  bool RunAction(const std::function<void(IAtLink&)>& action);
  bool ActionRunning() const { return m_busy; }
  // The first refresh has run.
  bool FirstRefreshDone() const { return m_firstRefreshDone; }

  CNW_AN_GeneralInfo* GeneralPage() const { return m_general; }
  CNetworkAnalyzerCelssInformation* CellsPage() const { return m_cells; }
  QTabWidget* Tabs() const { return m_tabs; }

  void OnBnClickedClose();
  void reject() override;

 signals:
  void FirstRefreshFinished();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void FirstRefresh();

  ISession& m_session;
  IClock* m_sleeper;
  QPushButton* m_btnClose = nullptr;
  QTabWidget* m_tabs = nullptr;
  CNW_AN_GeneralInfo* m_general = nullptr;
  CNetworkAnalyzerCelssInformation* m_cells = nullptr;
  bool m_busy = false;
  bool m_closeAsked = false;
  bool m_refreshScheduled = false;
  bool m_firstRefreshDone = false;
  bool m_closed = false;
};

// The terminal's "Network Analyzer" command once it may open: makes a new
// analyzer window owned by owner (it goes with it), shows and activates it,
// then disables the terminal and the main window. The window frees itself
// when closed.
CZarelNetworkAnalyzer* OpenNetworkAnalyzer(ISession& session, QWidget* owner, IClock* sleeper = nullptr);

#pragma once
// The General Information page without its widgets: its refresh (+CREG?,
// +COPN, +COPS?, the network-mode lists and values), and the operator list,
// operator selection, automatic selection, network mode and IoT technology
// with the rules that enable their buttons.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "AtLink.h"
#include "GeneralParse.h"
#include "PageView.h"
#include "Session.h"

namespace analyzer {

// Kept by the process across analyzer windows and connections (UI thread).
extern int g_cregStat;                         // the stat the lamp is painted from
extern uint8_t g_ws46Kind;                     // 1: the module answered AT#WS46=?
extern std::array<int, 7> g_ws46ModeIndex;     // combo position of modes 12, 22, 25, 28, 29, 30, 31
extern std::array<int, 3> g_ws46IotIndex;      // combo position of IoT values 0, 1, 2
// Their values at start (tests).
void ResetAnalyzerGlobals();

inline constexpr const char* kNoOperator = "No Operator Selected";

class CGeneralInfoLogic {
 public:
  // refreshCells: the Cells Information page's refresh (lockHeld); false
  // when its table had an unexpected form.
  using CellsRefresh = std::function<bool(IAtLink&, bool lockHeld)>;
  CGeneralInfoLogic(ISession& session, IPageView& view, CellsRefresh refreshCells);

  // The page's set-up: the list's columns, no selection, "Select Operator"
  // and "Automatic Sel." off. Talks to no module.
  void Init();

  // lockHeld: the caller holds a locked stretch; the mode lists are then not
  // asked again (the combos keep their items).
  void RefreshGeneralInfo(IAtLink& link, bool lockHeld);
  // Both pages, and both once more when the cell table had an unexpected
  // form. True when they ran twice.
  bool RefreshWithRetry(IAtLink& link);

  // Button and list handlers.
  void OnRefresh(IAtLink& link);
  void OnOperatorList(IAtLink& link);
  void OnSelectOperator(IAtLink& link);
  void OnAutomaticSel(IAtLink& link);
  void OnSelectMode(IAtLink& link);
  void OnSelectIotTech(IAtLink& link);
  void OnNetworkModeChanged();
  void OnIotTechChanged();
  // A row's new state has the selected or focused bit.
  void OnItemSelected(int item);
  // The list has no row selected any more (a click on empty space after a
  // selection made with the keys, the rows gone).
  void OnNothingSelected();
  // A click in the list, after any selection change it made.
  void OnListClick();
  // A double-click runs the selection when "Select Operator" is on.
  bool DoubleClickSelects();

  const std::vector<OperatorEntry>& Operators() const { return m_operators; }
  int SelectedOperator() const { return m_nSelectedOperator; }
  int CurrentModePos() const { return m_nCurrentModePos; }
  int CurrentIotPos() const { return m_nCurrentIotPos; }
  bool AutomaticSelection() const { return m_bAutomaticSelection; }

 private:
  // While a handler holds its stretch: the General page (lockHeld), the
  // Cells page, and both once more when the cell table had an unexpected form.
  void RefreshAfterChange(IAtLink& link);
  void ReadModeLists(IAtLink& link, IEchoSink* echo);
  void ReadCurrentModes(IAtLink& link, IEchoSink* echo, bool lockHeld);
  void ClearOperatorRows();
  void SetOperatorRows();
  void RunModeCommand(IAtLink& link, bool iot);
  // The "AT+WS46=" / "AT#WS46=" command of the list's pick; empty when
  // nothing listed is picked.
  std::string ModeCommand(bool iot);
  // The list has a mode (IoT technology: the list is on and has one) picked.
  bool ModeToSelect(bool iot);

  ISession& m_session;
  IPageView& m_view;
  CellsRefresh m_refreshCells;
  int m_nCurrentModePos = -1;
  int m_nCurrentIotPos = -1;
  std::vector<OperatorEntry> m_operators;
  int m_nSelectedOperator = -1;
  bool m_bSelectionChanged = false;
  bool m_bAutomaticSelection = true;
};

}  // namespace analyzer

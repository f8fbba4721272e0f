/*
 * Answers the terminal's questions and carries out its requests by reading, writing or calling the
 * main dialog directly. Nothing is cached here, so a getter shows the dialog's state at the moment
 * of the call. Setters change the dialog's members in memory only; those that belong to the
 * settings record reach the store later, through SaveSettings. Flags are ints there, and any
 * nonzero value reads as true.
 */
#include "TerminalHost.h"

#include <QToolButton>

#include "CustomDlg.h"
#include "FeatureHost.h"
#include "Folders.h"
#include "QuillonDlg.h"

std::shared_ptr<CAtChannel> CTerminalHost::Channel() { return m_dlg.ChannelForAnyThread(); }
bool CTerminalHost::IsConnected() { return m_dlg.m_bConnected.load(); }
int CTerminalHost::FlowControl() { return m_dlg.m_nComFlowControl; }

// Without a receive thread there is nothing to take, and the caller gets a value-initialized
// LoginPrompt.
ICustomDlgHost::LoginPrompt CTerminalHost::TakeLoginPrompt() {
  if (!m_dlg.m_pRxThread) return {};
  const PromptState p = m_dlg.m_pRxThread->TakeLoginPrompt();
  return {p.username, p.password};
}

bool CTerminalHost::AutoEnterApn() { return m_dlg.m_bAutoEnterAPN != 0; }
std::string CTerminalHost::Apn() { return m_dlg.m_strApn; }
bool CTerminalHost::AutoCheckMyPhoneNbr() { return m_dlg.m_bAutoCheckMyPhoneNbr != 0; }
std::string CTerminalHost::MyPhoneNbr() { return m_dlg.m_strMyPhoneNbr; }

bool CTerminalHost::EnableHexTabLog() { return m_dlg.m_bEnableHexTabLog != 0; }
void CTerminalHost::SetEnableHexTabLog(bool on) { m_dlg.m_bEnableHexTabLog = on; }
bool CTerminalHost::TimeInMainTab() { return m_dlg.m_bTimeInMainTab != 0; }
// Sets the stored setting and the dialog's separate m_bTimeStampIn together, so the two cannot
// drift apart through this call; only the former is in the settings table.
void CTerminalHost::SetTimeInMainTab(bool on) { m_dlg.m_bTimeInMainTab = m_dlg.m_bTimeStampIn = on; }
bool CTerminalHost::TimeInMainTabOut() { return m_dlg.m_bTimeInMainTabOUT != 0; }
void CTerminalHost::SetTimeInMainTabOut(bool on) {
  m_dlg.m_bTimeInMainTabOUT = m_dlg.m_bTimeStampOut = on;
}
bool CTerminalHost::ShowAlways() { return m_dlg.m_bShowAlways != 0; }
void CTerminalHost::SetShowAlways(bool on) { m_dlg.m_bShowAlways = on; }
int CTerminalHost::PaneScrollbackLines() { return m_dlg.m_nPaneScrollbackLines; }
bool CTerminalHost::SendInitialATCommands() { return m_dlg.m_bSendInitialATCommands != 0; }
void CTerminalHost::SetSendInitialATCommands(bool on) { m_dlg.m_bSendInitialATCommands = on; }
bool CTerminalHost::DtrLowHighAfterReboot() { return m_dlg.m_bDTRLowHighAfterReboot != 0; }
void CTerminalHost::SetDtrLowHighAfterReboot(bool on) {
  m_dlg.m_bDTRLowHighAfterReboot = on;
  // The setting alone is not enough: the flag in m_rxFlags is a second copy and has to follow each
  // change.
  m_dlg.m_rxFlags.dtrLowHighAfterReboot.store(on);
}

std::string CTerminalHost::DataFolder() { return m_dlg.DataFolderPath().toStdString(); }

bool CTerminalHost::HideUnhide(int file) {
  // The range test comes first, so file 3 or -1 yields false without touching the three-element
  // array.
  return file >= 0 && file < 3 && m_dlg.m_bHideUnhide[file] != 0;
}
void CTerminalHost::SetHideUnhide(int file, bool hidden) {
  if (file >= 0 && file < 3) m_dlg.m_bHideUnhide[file] = hidden;
}
// Unlike the flags above, this one has no entry in the settings table, so SaveSettings does not
// write it.
bool CTerminalHost::CustomOnly() { return m_dlg.m_bCustomOnly != 0; }
void CTerminalHost::SetCustomOnly(bool on) { m_dlg.m_bCustomOnly = on; }

bool CTerminalHost::IsConnectEnabled() { return m_dlg.m_btnConnect->isEnabled(); }
void CTerminalHost::PressConnect() { m_dlg.OnConnect(); }
bool CTerminalHost::IsDisconnectEnabled() { return m_dlg.m_btnDisconnect->isEnabled(); }
void CTerminalHost::PressDisconnect() { m_dlg.OnDisconnect(); }

void CTerminalHost::TerminalClosed() {
  if (m_dlg.m_featureHost) m_dlg.m_featureHost->Slots().OnWindowClosed(kSlotAtTerminal);
}

// A load brings this into 1 to 180: a stored 0 becomes 1 and 500 becomes 180.
int CTerminalHost::TimerSeq() { return m_dlg.m_nTimerSeq; }

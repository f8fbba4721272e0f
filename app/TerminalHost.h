/*
 * Adapter that lets the terminal work against the ICustomDlgHost interface while connection state,
 * settings and button presses stay with the main dialog. It holds no state beyond a reference to
 * that dialog, so whatever a setter changes is visible at once to other code that reads the same
 * members.
 */
#pragma once
// The main dialog as the AT terminal sees it.

#include "CustomDlgHost.h"

// A forward declaration is enough because only a reference is held here; the member access is in
// the .cpp file.
class CQuillonDlg;

class CTerminalHost final : public ICustomDlgHost {
 public:
  // The dialog is neither copied nor owned, so it must outlive this object.
  explicit CTerminalHost(CQuillonDlg& dlg) : m_dlg(dlg) {}

  std::shared_ptr<CAtChannel> Channel() override;
  bool IsConnected() override;
  int FlowControl() override;
  LoginPrompt TakeLoginPrompt() override;
  bool AutoEnterApn() override;
  std::string Apn() override;
  bool AutoCheckMyPhoneNbr() override;
  std::string MyPhoneNbr() override;
  bool EnableHexTabLog() override;
  void SetEnableHexTabLog(bool on) override;
  bool TimeInMainTab() override;
  void SetTimeInMainTab(bool on) override;
  bool TimeInMainTabOut() override;
  void SetTimeInMainTabOut(bool on) override;
  bool ShowAlways() override;
  void SetShowAlways(bool on) override;
  int PaneScrollbackLines() override;
  bool SendInitialATCommands() override;
  void SetSendInitialATCommands(bool on) override;
  bool DtrLowHighAfterReboot() override;
  void SetDtrLowHighAfterReboot(bool on) override;
  std::string DataFolder() override;
  bool HideUnhide(int file) override;
  void SetHideUnhide(int file, bool hidden) override;
  bool CustomOnly() override;
  void SetCustomOnly(bool on) override;
  bool IsConnectEnabled() override;
  void PressConnect() override;
  bool IsDisconnectEnabled() override;
  void PressDisconnect() override;
  void TerminalClosed() override;
  int TimerSeq() override;

 private:
  CQuillonDlg& m_dlg;
};

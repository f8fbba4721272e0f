#pragma once
// The main dialog's side of the session service: what the feature windows
// read of the connection, the module and the settings, and the boxes they
// show, all taken from the main dialog at each call.

#include "ConnectHost.h"
#include "Session.h"

class CQuillonDlg;

class CSessionHost final : public ISession {
 public:
  explicit CSessionHost(CQuillonDlg& dlg);

  std::shared_ptr<CAtChannel> Channel() override;
  bool IsConnected() override;
  RxPause& ReceivePause() override;
  std::shared_ptr<void> HoldUserInput() override;
  SessionIdentity Identity() override;
  SessionSettings Settings() override;
  IEchoSink* Terminal() override;
  void AwaitTerminalCommand() override;
  bool RunActive() override;
  void Notify(const std::string& text) override;
  void NotifyUtf8(const std::string& text) override;
  bool AskYesNo(const std::string& text) override;
  void NotifyTitled(const std::string& title, const std::string& text) override;
  bool AskYesNoTitled(const std::string& title, const std::string& text) override;
  SavedStorages StoragesToRestore() override;
  void SetStoragesToRestore(const SavedStorages& storages) override;
  void DisconnectForHandOver() override;
  RadioState Radio() override;
  void SetRadio(const RadioState& state) override;
  void SetMainWindowsEnabled(bool enabled) override;
  bool Closing() override;

 private:
  CQuillonDlg& m_dlg;
  CTerminalEcho m_echo;
};

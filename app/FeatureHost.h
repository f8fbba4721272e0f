#pragma once
// The main dialog's side of its feature windows: the host of the slot table
// (buttons, wait cursor, creating windows), the host of the Settings window
// (its values over the settings record, Connect and Disconnect, port
// discovery) and the main window's move watcher, which drags docked windows
// along and docks the ones it ends up next to.

#include <QPointer>
#include <QString>
#include <memory>
#include <string>

#include "FeatureSlots.h"
#include "SettingsHost.h"
#include "WindowMoveWatcher.h"

class CCallWindow;
class CQuillonDlg;
class CSettingsDlg;
class CVeltraDlg;
class IClock;

// The settings record keeps the port as it was saved; a "COMn" of the
// original system is shown and chosen as the serial device opens it,
// /dev/ttyS(n-1). Other names are left as they are.
QString SettingsPortName(const std::string& saved);

class CFeatureHost final : public IFeatureHost, public ISettingsHost {
 public:
  explicit CFeatureHost(CQuillonDlg& dlg);
  ~CFeatureHost() override;
  CFeatureHost(const CFeatureHost&) = delete;
  CFeatureHost& operator=(const CFeatureHost&) = delete;

  FeatureSlots& Slots() { return m_slots; }
  // The AT terminal, made hidden at start-up, takes its slot.
  void AdoptTerminal();
  CSettingsDlg* SettingsDlg() const;
  CVeltraDlg* ConsumeDlg() const;
  // Hangs up a running call of the Calls and the phonebook window, shown or
  // hidden, and waits (bounded) for its worker: Disconnect and the end of
  // the program do it before the channel goes.
  void EndCalls();
  WindowMoveWatcher* MainWatcher() const { return m_mainWatcher; }

  // Where the port walk starts ("/" on a real system) and the FTDI
  // enumeration (null: the real one). Tests change them.
  QString portRoot = QStringLiteral("/");
  IFtdiEnum* ftdi = nullptr;
  // The pauses of the consumption monitor's exchanges (null: real time),
  // for a window created from now on.
  IClock* consumeClock = nullptr;
  // The pauses of the Calls and phonebook windows' own exchanges (null: real
  // time), for a window created from now on.
  IClock* callPauseClock = nullptr;
  // The quiet time that ends a move, for the main window and for the
  // windows created from now on.
  void SetMoveSettleMs(int ms);

  // IFeatureHost
  DockRect MainRect() const override;
  DockRect ScreenArea(const DockRect& r) const override;
  bool MoveMainWindow(const DockRect& r) override;
  bool IsConnected() const override;
  void BeginWaitCursor() override;
  void EndWaitCursor() override;
  void SetButtonEnabled(int slot, bool enabled) override;
  void ShowMessage(const std::string& text) override;
  std::unique_ptr<IFeatureWindow> CreateFeatureWindow(int slot) override;

  // ISettingsHost
  SettingsValues& Settings() override;
  void SettingsChanged() override;
  bool PinAutoEntryOffForRun() const override;
  bool IsConnectEnabled() const override;
  bool IsDisconnectEnabled() const override;
  void Connect() override;
  void Disconnect() override;
  void SetStatusPane(int pane, const QString& text) override;
  void SettingsClosed() override;
  std::vector<PortInfo> DiscoverPorts() override;
  IFtdiEnum& Ftdi() override;
  void ShowMessage(const QString& text, bool exclamation) override;

 private:
  std::unique_ptr<IFeatureWindow> CreateSettingsWindow();
  std::unique_ptr<IFeatureWindow> CreateConsumeWindow();
  std::unique_ptr<IFeatureWindow> CreateSmsWindow();
  // The Calls and phonebook windows: the same steps, their own slot.
  std::unique_ptr<IFeatureWindow> CreateCallWindow(int slot);
  SettingsValues FromRecord() const;
  void WatchMainWindow();

  CQuillonDlg& m_dlg;
  FeatureSlots m_slots;
  int m_settleMs = kMoveSettleMs;
  QPointer<WindowMoveWatcher> m_mainWatcher;
  QPointer<CSettingsDlg> m_settingsDlg;
  QPointer<CVeltraDlg> m_consumeDlg;
  QPointer<CCallWindow> m_phonebookDlg;
  QPointer<CCallWindow> m_callDlg;
  // What Settings() handed out, and the record's values at that moment:
  // SettingsChanged writes back only what the window changed.
  SettingsValues m_values;
  SettingsValues m_pulled;
};

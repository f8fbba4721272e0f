#pragma once
// What the Settings window needs from the main dialog. CQuillonDlg implements
// it (or a small adapter over its members does).

#include <QString>
#include <vector>

#include "FtdiApi.h"
#include "PortDiscovery.h"
#include "SettingsValues.h"

class ISettingsHost {
 public:
  virtual ~ISettingsHost() = default;

  // The main dialog's setting members, read and written in place.
  virtual SettingsValues& Settings() = 0;
  // The window has just written to Settings(); a host that keeps the values
  // in another form copies them back now.
  virtual void SettingsChanged() {}
  virtual bool IsConnected() const = 0;
  // The SIM rejected the stored PIN in this run: automatic entry is off
  // until the program restarts, although the setting is on.
  virtual bool PinAutoEntryOffForRun() const { return false; }

  // The main dialog's Connect and Disconnect buttons and handlers.
  virtual bool IsConnectEnabled() const = 0;
  virtual bool IsDisconnectEnabled() const = 0;
  virtual void Connect() = 0;
  virtual void Disconnect() = 0;

  // Panes 1 (port) and 2 (speed) of the AT terminal's status bar.
  virtual void SetStatusPane(int pane, const QString& text) = 0;
  // The window hid itself (OK, Cancel, close box): its slot is no longer shown.
  virtual void SettingsClosed() = 0;

  // Port discovery with the modem rules of the settings applied.
  virtual std::vector<PortInfo> DiscoverPorts() = 0;
  virtual IFtdiEnum& Ftdi() = 0;

  // A message box; exclamation selects the warning icon.
  virtual void ShowMessage(const QString& text, bool exclamation) = 0;
};

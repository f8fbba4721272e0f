#pragma once
// The Settings window (feature slot 1): the "Port Settings" and "Settings"
// tabs, Connect and Disconnect relays, OK and Cancel. It carries the
// settings between the main dialog's members and its pages. Docking comes
// from the slot table's window adapter, as for every feature window.

#include <QDialog>
#include <QTimer>

class QPushButton;
class QTabWidget;
class CPIN_APNSettingsDlg;
class CPortSettingsDlg;
class ISettingsHost;

// The window is at least the original's 400 x 400; its layouts make it
// larger when the desktop's font needs the room.
inline constexpr int kSettingsMinWidth = 400;
inline constexpr int kSettingsMinHeight = 400;

class CSettingsDlg : public QDialog {
 public:
  static constexpr int kRelayDelayMs = 150;

  CSettingsDlg(ISettingsHost& host, QWidget* parent = nullptr);

  ISettingsHost& Host() { return m_host; }

  // Before each showing (the main dialog's Settings button): select the
  // saved port and speed, copy the settings into the pages, set the controls
  // by the connection state. justCreated: the first showing, which also
  // prepares the SPI device list.
  void PrepareForShow(bool justCreated);
  // Connect and Disconnect of the main dialog call this while the window
  // exists: what must not change while connected is locked, and unlocked again.
  void SetConnectionState(bool connected);

  // The pages' values into the main dialog; close also hides the window.
  // While connected only the APN and the own number with their switches.
  void ApplySettings(bool close);

  void OnOK();
  void OnCancel();
  void ConnectFromTimer();
  void DisconnectFromTimer();


  CPortSettingsDlg* m_portPage = nullptr;
  CPIN_APNSettingsDlg* m_pinApnPage = nullptr;
  QTabWidget* m_wndTabs = nullptr;
  QPushButton* m_btnConnect = nullptr;     // 1014
  QPushButton* m_btnDisconnect = nullptr;  // 1015
  QPushButton* m_btnOk = nullptr;          // 1017
  QPushButton* m_btnCancel = nullptr;      // 1018
  QTimer m_connectTimer;
  QTimer m_disconnectTimer;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void reject() override;  // Esc

 private:
  void Closed();

  ISettingsHost& m_host;
};

#pragma once
// The main window and hub of the program. It holds the settings, the channel
// of the open connection, the module's identity and the feature windows'
// slots; every other window reaches the connection through it.

#include <QDialog>
#include <QFont>
#include <QPixmap>
#include <QRect>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "FeatureSlots.h"
#include "QuillonSettings.h"
#include "ReceiveThread.h"

class CAtChannel;
class CCustomDlg;
class CTerminalHost;
class CSessionHost;
class CTerminalTools;
class IFlashToolLauncher;
class ISession;
class ITerminalToolsUi;
struct SavedStorages;
class ITerminalPrompt;
class CDeviceWatcher;
class CFeatureHost;
class CTransparentCStatic;
class QAction;
class QToolButton;

// What the main dialog needs from its surroundings; tests hand in fakes.
struct QuillonServices {
  ISettingsStore* settings = nullptr;
  ISecretStore* secrets = nullptr;
  IUserPrompt* prompt = nullptr;
  QString tempFolder;          // where the flashing tool leaves its files
  bool watchDevices = true;    // start the device-change watcher
  std::string deviceEventSource = "udev";
  QString dataFolder;          // command and log files; empty: the platform's data folder
  ITerminalPrompt* terminalPrompt = nullptr;  // the terminal's boxes; null: real ones
  ITerminalToolsUi* toolsUi = nullptr;        // the tools' file dialogs; null: real ones
  IFlashToolLauncher* flashLauncher = nullptr;  // null: the real flashing-tool start
};

class CQuillonDlg : public QDialog, public QuillonSettings {
  Q_OBJECT
 public:
  explicit CQuillonDlg(const QuillonServices& services, QWidget* parent = nullptr);
  ~CQuillonDlg() override;

  // Start-up after construction: clears the flashing tool's left-overs, lays
  // out the window, loads the settings and starts the device watcher.
  void OnInitDialog();

  // The main window's buttons. Other windows test whether m_btnConnect and
  // m_btnDisconnect are enabled before they run Connect or Disconnect.
  QToolButton* m_btnSms = nullptr;         // "SMS Messaging"
  QToolButton* m_btnPhonebook = nullptr;   // "SIM phonebook"
  QToolButton* m_btnCalls = nullptr;       // "Calls"
  QToolButton* m_btnAtTerminal = nullptr;  // "AT Terminal"
  QToolButton* m_btnExit = nullptr;        // hidden
  QToolButton* m_btnSettings = nullptr;    // "Settings"
  QToolButton* m_btnConnect = nullptr;     // "Connect"
  QToolButton* m_btnDisconnect = nullptr;  // "Disconnect", disabled until connected
  QToolButton* m_btnTermLog = nullptr;     // hidden
  QToolButton* m_btn1011 = nullptr;        // hidden
  QToolButton* m_btnConsume = nullptr;     // "IoT Connectivity"

  // Identity statics: labels rest disabled with their texts, values empty.
  CTransparentCStatic* m_staticImeiLabel = nullptr;
  CTransparentCStatic* m_staticImei = nullptr;
  CTransparentCStatic* m_staticManufacturerLabel = nullptr;
  CTransparentCStatic* m_staticManufacturer = nullptr;
  CTransparentCStatic* m_staticModelLabel = nullptr;
  CTransparentCStatic* m_staticModel = nullptr;
  CTransparentCStatic* m_staticFwReleaseLabel = nullptr;
  CTransparentCStatic* m_staticFwRelease = nullptr;
  QFont m_fontInfoLabel;
  QFont m_fontInfoValue;

  // Connection. The channel exists only between Connect and Disconnect;
  // anyone using it off the UI thread holds a copy of the pointer.
  std::shared_ptr<CAtChannel> m_pChannel;
  std::atomic<bool> m_bConnected{false};
  // Read by the receive loop on every pass. The pause counts, so that
  // several windows may hold the loop off the channel at once.
  ReceiveFlags m_rxFlags;
  std::atomic<bool>& m_bRxStop = m_rxFlags.stop;
  RxPause& m_bRxPause = m_rxFlags.pause;
  std::unique_ptr<CThreadEx1> m_pRxThread;  // started by the constructor, joined at the end
  CCustomDlg* m_pCustomDlg = nullptr;  // the AT terminal, alive for the whole run
  // Connect and Disconnect (ConnectHost.cpp): their hosts, the terminal as
  // echo sink, the modem-line wait and the connection's state; made at the
  // first press.
  std::shared_ptr<struct CConnection> m_connection;
  CConnection& Connection();
  // Automatic PIN entry as it is in force: the setting, unless the SIM
  // rejected the stored PIN in this run. Ticking the setting again re-arms it.
  bool PinAutoEntryInForce() const;
  void RearmPinAutoEntry();
  // The Settings window applied a new PIN. Without a keyring it is kept for
  // this run only, and the user is told so now rather than at close.
  void PinApplied();
  void ShowConnectMessage(const std::string& text);
  // Disconnect's 1000 ms wait for the receive loop; null: real time.
  IClock* m_pDisconnectClock = nullptr;
  // Disconnect for the firmware hand-over: the storages were given back
  // before the module was shut down, so none are sent.
  void DisconnectForHandOver();

  // The session service through which the feature windows reach the
  // module; made with the terminal.
  ISession& Session();
  // The terminal's toolbar tools (transfers, band selection, reflash), made
  // with the terminal. Disconnect and the close end a running transfer.
  std::unique_ptr<CTerminalTools> m_terminalTools;

  // The channel for readers off the UI thread; the UI thread swaps it with
  // SetChannel so a reader always gets a whole pointer.
  std::shared_ptr<CAtChannel> ChannelForAnyThread() const;
  void SetChannel(std::shared_ptr<CAtChannel> channel);
  // The data folder in use (command and log files), with a trailing '/'.
  QString DataFolderPath() const;

  // Working flags of the terminal, copied from the settings at start.
  int m_bCustomOnly = 0;
  int m_bTimeStampIn = 1;
  int m_bTimeStampOut = 1;

  // Module identity, filled at Connect.
  std::string m_strManufacturer;
  uint8_t m_bTarvexModule = 0;
  uint8_t m_bBluetoothModule = 0;
  uint8_t m_bWifiModule = 0;
  uint8_t m_bEchoError = 0;
  uint8_t m_bNumericResults = 0;
  // The storages Disconnect gives back, and whether this connection has
  // asked for them (SavedStorages).
  std::string m_strSavedPbStorage;
  std::string m_strSavedMsgStorage;
  bool m_bStoragesRecorded = false;
  std::string m_strFtdiDescription;
  int m_nFtdiDevice = 2;  // 1-based FTDI SPI device; -1 = the last listed
  char m_szImei[16] = {};
  char m_szImsi[16] = {};
  char m_szMccMnc[7] = {};
  char m_szIccid[23] = {};
  char m_szBandList[256] = {};
  char m_szBand[64] = {};
  char m_szFwRelease[100] = {};

  // Radio state kept between network-analyzer windows (the session's
  // Radio and SetRadio). Texts of any length: a long answer is never cut.
  std::string m_szOperator;
  std::string m_szTechnology;
  std::string m_szAccessTech;
  int m_nAccessTech = -1;
  std::string m_szOperatorList;
  std::string m_szServingCell;
  std::string m_szCregStat;
  int m_nCregStat = 100;
  std::string m_szNetworkName;
  std::string m_copnCache;  // the whole +COPN answer; empty until read, emptied at Connect

  // Feature windows, created on first use.
  QWidget* m_pSmsSheet = nullptr;
  QWidget* m_pPhonebookDlg = nullptr;
  QWidget* m_pCallDlg = nullptr;
  QWidget* m_pSettingsDlg = nullptr;
  QWidget* m_pVeltraDlg = nullptr;
  // Their slots by FeatureSlot (shown, docked), the Settings window's host
  // and the main window's move watcher. The feature buttons go through it.
  std::unique_ptr<CFeatureHost> m_featureHost;
  void InitFeatureWindows();
  const QuillonServices& Services() const { return m_services; }

  // Size of the background picture: the client area.
  QSize m_sizeBackground;

  // Shows an identity value in its fixed 110 x 15 static; a text wider than
  // the static with this system's fonts is drawn smaller rather than cut.
  void SetInfoValue(CTransparentCStatic* value, const QString& text);

  // Writes every setting back; the close box runs it.
  bool SaveSettings();
  // The About box, modal. Also on F1 and the context menu.
  void ShowAbout();
  QAction* m_actAbout = nullptr;

  CDeviceWatcher* DeviceWatcher() const { return m_deviceWatcher; }
  // The user closed the window: the program is ending.
  bool IsClosing() const { return m_closing; }

 public slots:
  void OnSms();
  void OnConnectionProperties();
  void OnPhonebook();
  void OnCalls();
  void OnAtTerminal();
  void OnConnect();
  void OnDisconnect();
  // The receive loop found the port gone: say so once and disconnect.
  void OnPortLost();
  void OnConsume();

 signals:
  // After Connect succeeded (true) and after Disconnect (false); windows
  // that lock or free controls by the connection state listen to it.
  void ConnectionStateChanged(bool connected);

 public:
  void reject() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QToolButton* MakeButton(const char* objectName, const QString& tooltip, const char* image,
                          QRect geometry);
  CTransparentCStatic* MakeStatic(const char* objectName, const QString& text, bool label,
                                  QRect geometry);
  void LayOut();
  // joinReceiveThread false: the receive thread is told to stop and joined
  // later (its owner's end), as a close made during an exchange may hold
  // the AT lock the thread waits for.
  void StopThreads(bool joinReceiveThread = true);
  void RunDisconnectGivingBack(const SavedStorages& saved, bool portGone = false);

  void CreateTerminal();

  QuillonServices m_services;
  std::unique_ptr<CTerminalHost> m_terminalHost;
  std::unique_ptr<CSessionHost> m_sessionHost;
  QPixmap m_bmpBackground;
  CDeviceWatcher* m_deviceWatcher = nullptr;
  bool m_closing = false;
};

#pragma once
// The terminal's toolbar tools: Band Selection, Network Analyzer, Transfer
// Data, the application download (with the question to launch it after) and
// Reflash (the firmware check and the hand-over to the flashing tool). The
// main dialog makes it with the terminal and the session service; it wires
// the terminal's toolbar buttons and reaches the module only through the
// session.

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BandSelection.h"
#include "FileSend.h"
#include "FirmwareCheck.h"
#include "ProgDlg.h"
#include "ReflashHandOver.h"
#include "Session.h"

class IFlashToolLauncher;
class QAction;
class QWidget;

// The file dialogs and the reflash window, replaceable in tests.
class ITerminalToolsUi {
 public:
  virtual ~ITerminalToolsUi() = default;
  // An open-file dialog for an existing file; empty when cancelled.
  virtual std::string OpenFile(const std::string& title, const std::string& filter,
                               const std::string& folder) = 0;
  // The Reflash Module window, modal; false when cancelled.
  virtual bool ChooseReflash(const ReflashPorts& ports, const std::string& speed, std::string& port,
                             std::string& chosenSpeed) = 0;
};

namespace tools_text {
inline constexpr const char* kAnalyzerMissing =
    "The Network Analyzer window is not available in this version.";
}

class CTerminalTools : public QObject {
  Q_OBJECT
 public:
  using PortLister = std::function<std::vector<std::pair<std::string, std::string>>()>;
  struct Services {
    ITerminalToolsUi* ui = nullptr;                // null: the real dialogs
    IFlashToolLauncher* launcher = nullptr;        // null: the real one
    PortLister ports;                              // empty: the system's serial ports
    IClock* transferClock = nullptr;               // the worker's pauses; null: real time
    std::string programPath;                       // empty: this program's file
    // Makes a new network analyzer window owned by the terminal; empty: the
    // window is not available and the button says so.
    std::function<QWidget*(QWidget* owner)> openAnalyzer;
  };

  // terminal: the AT terminal window, parent of the tools' windows.
  CTerminalTools(QWidget& terminal, ISession& session);
  CTerminalTools(QWidget& terminal, ISession& session, Services services);
  ~CTerminalTools() override;

  // The toolbar's commands.
  void OnBandSelection();
  void OnNetworkAnalyzer();
  void OnTransferData();
  void OnDravelDwnl();
  void OnReflash();

  // The firmware file's check against the module; 1 when the versions were
  // compared, 0 after a refusal or failure.
  int CheckFirmwareFile(const std::string& path);
  // The hand-over: 1 when the tool was started or its failure shown.
  int LaunchReflashTool(const std::string& path);

  // Disconnect and the end of the program: a running transfer is stopped
  // and its thread joined.
  void EndTransfer();

  // State the windows and tests look at.
  CBandSelection* BandSelection() const { return m_pBandSelection; }
  CProgDlg* ProgressWindow() const { return m_pProgDlg; }
  bool TransferRunning() const { return m_transfer.Running(); }
  const std::string& ProgressName() const { return m_strProgressName; }
  const std::string& M2MFileName() const { return m_strM2MFileName; }
  bool DvlFolder() const { return m_bDvlFolder; }
  const FirmwareHeader& Header() const { return m_FirmwareHeader; }
  const std::string& ReflashPort() const { return m_strReflashPort; }
  const std::string& ReflashSpeed() const { return m_strReflashSpeed; }
  QAction* BandAction() const { return m_actBand; }

 private:
  class Report;
  class RealUi;

  void WireToolbar();
  bool ChannelOpen();
  // From choosing the file on: the progress window runs until the worker
  // ends, then the result is reported.
  // commandBytes: the file goes to the module's command interpreter (not
  // an application the module counts the bytes of).
  void RunTransfer(const std::string& path, uint64_t size, bool commandBytes);
  // A regular file of a size the transfer takes: its size, or false after
  // saying why not.
  bool CheckTransferFile(const std::string& path, uint64_t& size);
  void OnTransferProgress(int64_t index, int64_t count);
  void OnTransferDone(int result);
  void ReportTransfer(int result);
  std::string ChooseFile(const std::string& title, const std::string& filter, std::string& folder);

  QWidget& m_terminal;
  ISession& m_session;
  std::unique_ptr<ITerminalToolsUi> m_ownUi;
  ITerminalToolsUi* m_ui;
  std::unique_ptr<IFlashToolLauncher> m_ownLauncher;
  IFlashToolLauncher* m_launcher;
  PortLister m_ports;
  IClock* m_transferClock;
  std::string m_programPath;

  QPointer<CBandSelection> m_pBandSelection;
  std::function<QWidget*(QWidget* owner)> m_openAnalyzer;
  QPointer<QWidget> m_pNetworkAnalyzer;  // the open analyzer, made anew at each opening
  QAction* m_actBand = nullptr;

  // Transfers. The report outlives the worker: the transfer is declared
  // after it, so it is joined first.
  std::unique_ptr<Report> m_report;
  CFileTransfer m_transfer;
  QPointer<CProgDlg> m_pProgDlg;
  int m_transferResult = kTransferSent;
  uint64_t m_transferSize = 0;
  bool m_pauseRaised = false;
  std::string m_strProgressName, m_strProgressSize;
  std::string m_strTransferPath, m_strTransferFolder;
  bool m_bM2MDownload = false;
  std::string m_strM2MFileName;
  bool m_bDvlFolder = false;  // kept from one download to the next

  // Reflash.
  std::string m_strReflashFolder;
  std::string m_strReflashPort, m_strReflashSpeed;
  FirmwareHeader m_FirmwareHeader{};
};

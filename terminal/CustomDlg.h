#pragma once
// The AT terminal window: command line and Execute, the insert buttons, the
// Text and Hex log panes, the toolbars, the four display check boxes, the
// status bar with the line lamps, and the log file. Created hidden at start
// and kept for the whole run; closing only hides it.

#include <QPixmap>
#include <QWidget>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

#include "CustomDlgHost.h"
#include "ExecuteLogic.h"
#include "LineLamps.h"
#include "LocalTime.h"
#include "PaneQueue.h"
#include "ReceivedDisplay.h"
#include "WndResizer.h"

class QAction;
class QCheckBox;
class QPushButton;
class QSplitter;
class QSvgRenderer;
class QTabWidget;
class QTimer;
class QToolBar;
class QtResizerAdapter;
class CEnterEdit;
class CScrollEdit;
class CTreeCtrlX;
class MMStatusBar;
class IClock;
class CSequenceDriver;

class CCustomDlg : public QWidget {
  Q_OBJECT
 public:
  // Status-bar panes.
  enum Pane { kPaneLog, kPanePort, kPaneSpeed, kPaneDsr, kPaneRi, kPaneDcd, kPaneCts, kPaneRts, kPaneDtr };

  // prompt, clock (the 300 ms idle test) and localClock may be null for the
  // real ones.
  CCustomDlg(ICustomDlgHost& host, ITerminalPrompt* prompt = nullptr, IClock* clock = nullptr,
             ILocalClock* localClock = nullptr, QWidget* parent = nullptr);
  ~CCustomDlg() override;

  // Shows a block of received bytes in both panes and logs its lines. Any
  // thread; never waits for the user-interface thread.
  void ShowReceivedData(const char* bytes, int count);
  void ShowReceivedData(std::string_view bytes) { m_display.ShowReceivedData(bytes); }
  CReceivedDisplay& Display() { return m_display; }

  // Sends the command line (user-interface thread). The focus then goes to
  // the command line unless takeFocus is false (a sequence step).
  void OnExecute(bool takeFocus = true);
  void OnEditComplete();
  void OnInsert(const QByteArray& bytes, bool execute);

  // The toolbar's Network Analyzer: the analyzer window, owned by the terminal.

  // The toolbar's Connect and Disconnect, 150 ms after the press.
  void PressMainConnect();
  void PressMainDisconnect();

  bool IsSerialIdle();
  void UpdateLineLamps();
  // Read by the receive loop: CTS fell at the latest lamp update.
  bool CtsDropSeen() const { return m_lamps.CtsDropSeen(); }

  // The main dialog after reading its settings: check boxes from the host.
  void ApplyHostSettings();
  // Connect and Disconnect set these.
  void SetExecuteEnabled(bool on);
  void SetConnectBarState(bool connectEnabled, bool disconnectEnabled);
  // Panes 1 and 2 (port, speed) are written by the main dialog.
  void SetStatusPaneText(int pane, const QString& text);
  // The port went away: the log pane says so in a few words that fit, the
  // whole line in its tooltip; the next Connect shows the log state again.
  void ShowPortClosed(const QString& line);
  void ShowLogState();
  MMStatusBar* StatusBar() const { return m_statusBar; }

  // The command tree: filled at construction from the data folder.
  bool LoadCommandTree();
  CTreeCtrlX* CommandTree() const { return m_tree; }
  // The tree's buttons: store the command line under the selected custom
  // root, delete the selected command, leave the base file out or not.
  void OnAddNew();
  void OnDelete();
  void OnCustomOnly(bool on);

  // A running sequence or loop: the insert buttons refuse.
  void SetSequenceBusy(bool on) { m_sequenceBusy = on; }
  bool SequenceBusy() const { return m_sequenceBusy; }
  // Sequencing and looping of the tree's groups (SequenceDriver.cpp): the
  // selected group and up to n - 1 following ones. Either stop ends any run.
  void StartSequence(int n);
  void StartLooping(int n);
  void StopSequence();
  void StopLooping();
  CSequenceDriver* Sequencer() const { return m_sequencer; }

  QString LogFileName() const { return m_logFileName; }
  QString LogFilePath() { return QString::fromStdString(m_display.LogFilePath()); }
  bool IsLogging() const { return m_display.IsLogging(); }
  void SetLogging(bool on);
  void SetLogFileName();
  void ClearLog();
  void GrowFont();
  void ShrinkFont();
  int TextFontHeight() const { return m_textHeight; }

  // For the resizer: the box layouts and the tree/tabs splitter are removed
  // and every control keeps its present place, as direct children of the
  // window, so that the resizer alone moves them from then on.
  void ReleaseLayoutForResizer();
  // The layout engine that places the controls (attached at construction).
  CWndResizer& Resizer() { return m_resizer; }

  CScrollEdit* TextPane() const { return m_textPane; }
  CScrollEdit* HexPane() const { return m_hexPane; }
  CEnterEdit* CommandEdit() const { return m_commandEdit; }

 protected:
  void closeEvent(QCloseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  class ExecuteTarget;
  class TreeHost;

  void BuildUi();
  void PlaceStatusBar();
  void DrainPanes();
  // Characters a pane takes in its next turn.
  qsizetype Share(bool hex) const;
  // The pane is out of view and its text waits for it.
  bool Waiting(bool hex) const;
  void OnLogError(const QString& message);
  void OnLineActivated(const QString& line);
  void OnScrollEditComplete();
  void SetLogFilePath(const std::string& path);
  void ChooseLogFile();
  void OnPaneCommand(int id);
  void ToggleLine(bool dtr);
  void ApplyFonts();
  void SetLampIcons(const LampSet& lamps);
  void SetLampIcon(int pane, Lamp lamp);
  void SyncDisplaySettings();

  ICustomDlgHost& m_host;
  std::unique_ptr<ITerminalPrompt> m_ownPrompt;
  ITerminalPrompt* m_prompt;
  IClock* m_clock;
  ILocalClock& m_localClock;

  std::unique_ptr<CPaneQueue> m_queue;
  bool m_hexTurnFirst = false;  // which pane goes first in the next turn
  uint64_t m_paneReady[2] = {0, 0};  // Text, Hex: when the pane may append again
  double m_paneCharsPerMs[2] = {0, 0};  // Text, Hex: the last full append's pace; 0: not known
  CReceivedDisplay m_display;
  CLineLamps m_lamps;

  bool m_fromLogLine = false;
  bool m_suppressEcho = false;
  bool m_sequenceBusy = false;
  CSequenceDriver* m_sequencer = nullptr;  // child of this window
  QString m_logFileName;
  // The log file's name was chosen as free and the file is not made yet.
  bool m_logNameChosen = true;
  int m_textHeight = 12, m_hexHeight = 14;
  bool m_hexBold = false;

  QToolBar* m_toolBar = nullptr;
  QToolBar* m_connectBar = nullptr;
  QAction* m_actClear = nullptr;
  QAction* m_actLogName = nullptr;
  QAction* m_actLogging = nullptr;
  QAction* m_actShrink = nullptr;
  QAction* m_actGrow = nullptr;
  QAction* m_actConnect = nullptr;
  QAction* m_actDisconnect = nullptr;
  QSplitter* m_splitter = nullptr;
  std::unique_ptr<TreeHost> m_treeHost;
  CTreeCtrlX* m_tree = nullptr;
  QPushButton* m_chkCustomOnly = nullptr;
  QTabWidget* m_tabs = nullptr;
  CScrollEdit* m_textPane = nullptr;
  CScrollEdit* m_hexPane = nullptr;
  CEnterEdit* m_commandEdit = nullptr;
  QPushButton* m_btnExecute = nullptr;
  QCheckBox* m_chkHexView = nullptr;
  QCheckBox* m_chkTimeStamp = nullptr;
  QCheckBox* m_chkLocEchoTs = nullptr;
  QCheckBox* m_chkLocalEcho = nullptr;
  MMStatusBar* m_statusBar = nullptr;
  QTimer* m_lampTimer = nullptr;
  QTimer* m_drainTimer = nullptr;  // the next turn of the panes, when text is left
  // The toolbar's Connect and Disconnect relays: one timer each, re-armed by
  // every click, so clicks within its interval press the main button once.
  QTimer* m_connectRelay = nullptr;
  QTimer* m_disconnectRelay = nullptr;
  QSvgRenderer* m_background = nullptr;
  QPixmap m_backgroundCache;  // the artwork at the window's size

  // Destroyed before the widgets: it lets go of the window first.
  CWndResizer m_resizer;
  QtResizerAdapter* m_resizerAdapter = nullptr;  // child of this window
};


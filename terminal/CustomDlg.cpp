#include "CustomDlg.h"

#include <algorithm>

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSplitter>
#include <QSvgRenderer>
#include <QTabWidget>
#include <QTextCursor>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "AtChannel.h"
#include "QtResizerAdapter.h"
#include "TerminalResizerSetup.h"
#include "Clock.h"
#include "CommandText.h"
#include "Folders.h"
#include "HeapAhead.h"
#include "LogFile.h"
#include "MMStatusBar.h"
#include "PlainText.h"
#include "ScrollEdit.h"
#include "SequenceDriver.h"
#include "TreeCtrlX.h"

static void InitTerminalResources() { Q_INIT_RESOURCE(terminal); }

namespace {

constexpr int kLampIntervalMs = 250;
constexpr int kRelayDelayMs = 150;
// Characters a pane takes in one turn of the user-interface thread, so that
// a turn stays short when it has fallen behind a fast stream; a Hex pane out
// of view takes more (three characters per byte, in long lines that are
// stored fast and laid out only when in view).
constexpr qsizetype kTurnTextChars = 512 * 1024;
constexpr qsizetype kTurnHexChars = 4 * kTurnTextChars;
// A pane's share shrinks to what its last full append managed in
// kAppendMs (a loaded or slow machine), down to kTurnMinChars.
constexpr qsizetype kTurnMinChars = 16 * 1024;
constexpr uint64_t kAppendMs = 8;
constexpr uint64_t kTurnMs = 20;  // a turn starts no further step after this
constexpr int kSplitterBar = 6;      // gap between the tree and the tabs: the resizer's bar
constexpr int kTreeWidth = 200;      // the tree's first width
constexpr QSize kMinClient(650, 450);
constexpr QSize kInitialClient(765, 605);
const char* kBusyText = "not possible to push this button while sequencing/looping";
const char* kBusyAddNew = "not possible to insert new item while sequencing/looping";
const char* kBusyDelete = "not possible to delete item while sequencing/looping";
const char* kBusyCustomOnly = "not possible to toggle [Custom Only] while sequencing/looping";

class QtPrompt final : public ITerminalPrompt {
 public:
  explicit QtPrompt(QWidget* parent) : m_parent(parent) {}
  void Message(const std::string& text) override { Show(QMessageBox::NoIcon, text); }
  void Warning(const std::string& text) override { Show(QMessageBox::Warning, text); }
  bool AskYesNo(const std::string& text) override {
    return ShowPlainBox(m_parent, QMessageBox::Question, QStringLiteral("AT Terminal"), QString::fromStdString(text),
                        QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  }
  std::string AskLogFilePath(const std::string& startFolder) override {
    return QFileDialog::getSaveFileName(nullptr, QString(), QString::fromStdString(startFolder),
                                        QStringLiteral("My Log File (*.log)"))
        .toStdString();
  }

 private:
  void Show(QMessageBox::Icon icon, const std::string& text) {
    ShowPlainBox(m_parent, icon, QStringLiteral("AT Terminal"), QString::fromStdString(text));
  }
  QWidget* m_parent;
};

QIcon Svg(const char* name) { return QIcon(QStringLiteral(":/terminal/%1.svg").arg(QLatin1String(name))); }

const char* LampName(Lamp l) {
  switch (l) {
    case Lamp::InOn: return "lamp_in_on";
    case Lamp::InOff: return "lamp_in_off";
    case Lamp::InNone: return "lamp_in_none";
    case Lamp::OutOn: return "lamp_out_on";
    case Lamp::OutOff: return "lamp_out_off";
    case Lamp::OutNone: return "lamp_out_none";
  }
  return "lamp_in_none";
}

QTextCharFormat FormatFor(PieceStyle s) {
  QTextCharFormat f;
  f.setForeground(QColor(0, 0, 0));
  f.setFontWeight(QFont::Normal);
  f.setFontItalic(false);
  switch (s) {
    case PieceStyle::Received: break;
    case PieceStyle::ReceivedHex:
      f.setFontWeight(QFont::Bold);
      f.setForeground(QColor(200, 0, 0));
      break;
    case PieceStyle::HexEcho:
      f.setFontWeight(QFont::Bold);
      f.setForeground(QColor(0, 154, 70));
      break;
    case PieceStyle::LocalEcho:
      f.setFontItalic(true);
      f.setForeground(QColor(0, 0, 255));
      break;
    case PieceStyle::Notice:
      f.setForeground(QColor(160, 0, 0));
      break;
  }
  return f;
}

}  // namespace

// Execute's steps against this window, its display and the host's channel.
class CCustomDlg::ExecuteTarget final : public IExecuteTarget {
 public:
  explicit ExecuteTarget(CCustomDlg& d) : m_d(d) {}
  void AppendLogLine(const std::string& text, const LocalTime& t) override {
    m_d.m_display.AppendLogFileLine(text, t);
  }
  void EchoHex(const std::string& text) override {
    m_d.m_display.Post({{PaneId::Hex, PieceStyle::HexEcho, text}});
  }
  void EchoLocal(const std::string& text) override {
    m_d.m_display.Post({{PaneId::Text, PieceStyle::LocalEcho, text}});
  }
  void SetSentCommand(const std::string& sent, const std::string& shown, bool secret) override {
    m_d.m_display.SetSentCommand(sent, shown, secret);
  }
  int Write(const std::string& bytes, bool secret) override {
    const std::shared_ptr<CAtChannel> ch = m_d.m_host.Channel();
    if (!ch) return -1;
    if (secret) ch->MaskNextTx();
    // Before the write: the answer may come before this call returns.
    CCommandWatch& watch = m_d.m_display.CommandWatch();
    watch.Sent();
    // Whole or not at all: a part would reach the module glued to the next
    // command (the pane says the command was not sent).
    const int queued = ch->WriteWhole(bytes, false);
    if (queued != static_cast<int>(bytes.size())) watch.NotSent();
    return queued;
  }
  void Notice(const std::string& text) override {
    m_d.m_display.Post({{PaneId::Text, PieceStyle::Notice, text}});
  }
  void ClearCommandLine() override { m_d.m_commandEdit->clear(); }

 private:
  CCustomDlg& m_d;
};

// The command tree's view of this window.
class CCustomDlg::TreeHost final : public ICommandTreeHost {
 public:
  explicit TreeHost(CCustomDlg& d) : m_d(d) {}
  std::string DataFolder() override { return m_d.m_host.DataFolder(); }
  bool IsConnected() override { return m_d.m_host.IsConnected(); }
  void SetCommandLine(const std::string& bytes) override {
    m_d.m_commandEdit->SetBytes(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  }
  void Execute() override { m_d.OnExecute(); }
  bool IsFileHidden(int file) override { return m_d.m_host.HideUnhide(file); }
  void SetFileHidden(int file, bool hidden) override { m_d.m_host.SetHideUnhide(file, hidden); }
  bool CustomOnly() override { return m_d.m_chkCustomOnly->isChecked(); }
  void Message(const std::string& text) override { m_d.m_prompt->Message(text); }
  void Warning(const std::string& text) override { m_d.m_prompt->Warning(text); }
  bool AskYesNo(const std::string& text) override { return m_d.m_prompt->AskYesNo(text); }

 private:
  CCustomDlg& m_d;
};

CCustomDlg::CCustomDlg(ICustomDlgHost& host, ITerminalPrompt* prompt, IClock* clock,
                       ILocalClock* localClock, QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_host(host),
      m_prompt(prompt),
      m_clock(clock ? clock : &SteadyClock::Instance()),
      m_localClock(localClock ? *localClock : SystemLocalClock::Instance()),
      m_queue(std::make_unique<CPaneQueue>(
          [this] { QMetaObject::invokeMethod(this, [this] { DrainPanes(); }, Qt::QueuedConnection); },
          [this](const std::string& message) {
            const QString text = QString::fromLocal8Bit(message.c_str());
            QMetaObject::invokeMethod(this, [this, text] { OnLogError(text); }, Qt::QueuedConnection);
          })),
      m_display(*m_queue, m_localClock) {
  InitTerminalResources();
  if (!m_prompt) {
    m_ownPrompt = std::make_unique<QtPrompt>(this);
    m_prompt = m_ownPrompt.get();
  }
  setObjectName(QStringLiteral("CCustomDlg"));
  setWindowTitle(QStringLiteral("AT Terminal"));
  setWindowIcon(Svg("terminal_icon"));
  // The resizer's root limits, also while the controls are built (the box
  // layouts must not set a larger minimum); the size of the dialog template.
  setMinimumSize(kMinClient);
  setMaximumSize(3840, 2048);
  resize(kInitialClient);
  m_background = new QSvgRenderer(QStringLiteral(":/terminal/background.svg"), this);
  m_treeHost = std::make_unique<TreeHost>(*this);
  // The resizer takes the client area now; the controls are placed by the box
  // layouts, then handed over with their places to the resizer, which alone
  // moves them from then on.
  m_resizerAdapter = new QtResizerAdapter(m_resizer, this, TerminalControlLookup(this));
  BuildUi();
  ReleaseLayoutForResizer();
  SetupTerminalResizer(m_resizer);

  // The log file: the first free name in the data folder; logging off.
  ChooseLogFile();

  ApplyHostSettings();
  m_drainTimer = new QTimer(this);
  m_drainTimer->setSingleShot(true);
  m_drainTimer->setInterval(0);
  connect(m_drainTimer, &QTimer::timeout, this, [this] { DrainPanes(); });
  // A pane that comes into view takes the text that waited for it.
  connect(m_tabs, &QTabWidget::currentChanged, this, [this] { m_drainTimer->start(0); });
  m_lampTimer = new QTimer(this);
  m_lampTimer->setSingleShot(true);
  m_lampTimer->setInterval(kLampIntervalMs);
  connect(m_lampTimer, &QTimer::timeout, this, [this] {
    UpdateLineLamps();
    m_display.ReleaseStaleEcho();
    m_lampTimer->start();  // 250 ms after the previous refresh finished
  });
  m_lampTimer->start();
  UpdateLineLamps();
  LoadCommandTree();
  m_sequencer = new CSequenceDriver(*this, m_host);
}

CCustomDlg::~CCustomDlg() {
  m_display.FlushLogTail();
  m_tree->blockSignals(true);  // its host goes before the widgets do
}

void CCustomDlg::BuildUi() {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(8, 6, 8, 0);
  root->setSpacing(4);

  // Toolbars: log, font, transfer and tool groups; the Connect/Disconnect bar.
  auto* bars = new QHBoxLayout;
  m_toolBar = new QToolBar(this);
  m_toolBar->setObjectName(QStringLiteral("m_wndToolBar"));
  m_toolBar->setIconSize(QSize(16, 16));
  auto add = [this](QToolBar* bar, const char* icon, const char* text, const char* name) {
    QAction* a = bar->addAction(Svg(icon), QString::fromLatin1(text));
    a->setObjectName(QLatin1String(name));
    a->setToolTip(QString::fromLatin1(text));
    return a;
  };
  m_actClear = add(m_toolBar, "clear", "Clear the view", "actionClearView");
  m_toolBar->addSeparator();
  m_actLogName = add(m_toolBar, "logname", "Set Log File Name", "actionSetLogFileName");
  m_actLogging = add(m_toolBar, "logging", "Logging", "actionLogging");
  m_actLogging->setCheckable(true);
  m_toolBar->addSeparator();
  m_actShrink = add(m_toolBar, "shrink", "Shrink Font", "actionShrinkFont");
  m_actGrow = add(m_toolBar, "grow", "Grow Font", "actionGrowFont");
  m_toolBar->addSeparator();
  // Wired by the transfer and firmware windows when they come.
  add(m_toolBar, "reflash", "Reflash the Module", "actionReflash")->setEnabled(false);
  add(m_toolBar, "transfer", "Transfer Data", "actionTransferData")->setEnabled(false);
  m_toolBar->addSeparator();
  add(m_toolBar, "analyzer", "Network Analyzer", "actionNetworkAnalyzer");
  add(m_toolBar, "download", "Download Dravel binary", "actionAppDownload")->setEnabled(false);
  m_connectBar = new QToolBar(this);
  m_connectBar->setObjectName(QStringLiteral("m_wndConnectBar"));
  m_connectBar->setIconSize(QSize(16, 16));
  m_actConnect = add(m_connectBar, "connect", "Connect", "actionConnect");
  m_actDisconnect = add(m_connectBar, "disconnect", "Disconnect", "actionDisconnect");
  m_actDisconnect->setEnabled(false);
  bars->addWidget(m_toolBar);
  bars->addSpacing(64);
  bars->addWidget(m_connectBar);
  bars->addStretch(1);
  root->addLayout(bars);

  // The display check boxes, right-aligned under the toolbars.
  auto* boxRow = new QHBoxLayout;
  boxRow->addStretch(1);
  auto box = [&](const char* text, const char* name) {
    auto* c = new QCheckBox(QString::fromLatin1(text), this);
    c->setObjectName(QLatin1String(name));
    boxRow->addSpacing(10);
    boxRow->addWidget(c);
    return c;
  };
  m_chkHexView = box("Hex View", "m_chkHexView");
  m_chkTimeStamp = box("Time Stamp", "m_chkTimeStamp");
  m_chkLocEchoTs = box("Loc Echo TS", "m_chkLocEchoTs");
  m_chkLocalEcho = box("Local Echo", "m_chkLocalEcho");
  root->addLayout(boxRow);

  // Command tree and log panes side by side.
  m_splitter = new QSplitter(Qt::Horizontal, this);
  m_splitter->setObjectName(QStringLiteral("logSplitter"));
  m_splitter->setHandleWidth(kSplitterBar);
  m_tree = new CTreeCtrlX(*m_treeHost, m_splitter);
  m_tree->setObjectName(QStringLiteral("m_wndCommandTree"));
  m_tree->setMinimumSize(100, 100);
  m_tabs = new QTabWidget(m_splitter);
  m_tabs->setObjectName(QStringLiteral("m_wndTabs"));
  m_tabs->setMinimumSize(100, 100);
  m_textPane = new CScrollEdit(true);
  m_textPane->setObjectName(QStringLiteral("m_wndTextPane"));
  m_hexPane = new CScrollEdit(false);
  m_hexPane->setObjectName(QStringLiteral("m_wndHexPane"));
  m_tabs->addTab(m_textPane, Svg("tab_text"), QStringLiteral("Text"));
  m_tabs->addTab(m_hexPane, Svg("tab_hex"), QStringLiteral("Hex"));
  m_splitter->addWidget(m_tree);
  m_splitter->addWidget(m_tabs);
  m_splitter->setStretchFactor(0, 0);
  m_splitter->setStretchFactor(1, 1);
  m_splitter->setSizes({kTreeWidth, 540});
  root->addWidget(m_splitter, 1);

  // Command line and Execute.
  auto* cmdRow = new QHBoxLayout;
  m_commandEdit = new CEnterEdit(this);
  m_commandEdit->setObjectName(QStringLiteral("m_editCommand"));
  m_commandEdit->setFixedHeight(m_commandEdit->fontMetrics().lineSpacing() * 2 + 10);
  m_btnExecute = new QPushButton(QStringLiteral("Execute"), this);
  m_btnExecute->setObjectName(QStringLiteral("m_btnExecute"));
  m_btnExecute->setAutoDefault(false);
  m_btnExecute->setDefault(false);
  m_btnExecute->setEnabled(false);
  cmdRow->addWidget(m_commandEdit, 1);
  cmdRow->addWidget(m_btnExecute);
  root->addLayout(cmdRow);

  // Insert buttons and the command tree's buttons, packed to the left: they
  // keep their place when the window is sized, so they must fit the smallest
  // window.
  auto* btnRow = new QHBoxLayout;
  btnRow->setSpacing(4);
  // Arial bold of cell height 14: an em of 12 pixels.
  QFont btnFont(QStringLiteral("Arial"));
  btnFont.setPixelSize(12);
  btnFont.setBold(true);
  auto button = [&](const char* text, const char* name) {
    auto* b = new QPushButton(QString::fromLatin1(text), this);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    b->setFont(btnFont);
    b->setStyleSheet(QStringLiteral("QPushButton { background-color: rgb(234,242,254); padding: 3px 4px; }"));
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    btnRow->addWidget(b);
    return b;
  };
  m_btnExecute->setFont(btnFont);
  m_btnExecute->setStyleSheet(
      QStringLiteral("QPushButton { background-color: rgb(234,242,254); padding: 3px 18px; }"));
  QPushButton* insCrLf = button("Ins <CR-LF>", "m_btnInsCrLf");
  QPushButton* insEsc = button("Ins <ESC>", "m_btnInsEsc");
  QPushButton* insCtrlZ = button("Ins <CTRL-Z>", "m_btnInsCtrlZ");
  QPushButton* insCtrlC = button("Ins <CTRL-C>", "m_btnInsCtrlC");
  btnRow->addSpacing(8);
  // The command tree's buttons.
  m_chkCustomOnly = button("Custom Only", "m_chkCustomOnly");
  m_chkCustomOnly->setCheckable(true);
  m_chkCustomOnly->setChecked(m_host.CustomOnly());
  QPushButton* addNew = button("Add New", "m_btnAddNew");
  QPushButton* del = button("Delete", "m_btnDelete");
  btnRow->addStretch(1);
  root->addLayout(btnRow);

  // Status bar: log file, port, speed and the six lamps.
  m_statusBar = new MMStatusBar(this);
  m_statusBar->setObjectName(QStringLiteral("m_wndStatusBar"));
  m_statusBar->SetIndicatorsEx({103, 249, 250, 109, 106, 107, 108, 105, 102},
                               {QString(), QStringLiteral("Port"), QStringLiteral("Speed"),
                                QStringLiteral("DSR"), QStringLiteral("RI"), QStringLiteral("DCD"),
                                QStringLiteral("CTS"), QStringLiteral("RTS: double-click to toggle"),
                                QStringLiteral("DTR: double-click to toggle")});
  m_statusBar->SetBackground(QColor(180, 200, 238));
  const char* texts[] = {"Log file:", "COM", "BAUDRATE", "DSR", "RI", "DCD", "CTS", "RTS", "DTR"};
  for (int i = 0; i < 9; ++i) {
    m_statusBar->SetPaneText(i, QString::fromLatin1(texts[i]));
    if (i > 0) m_statusBar->SetPaneWidth(i, i <= 2 ? 80 : 48);
  }
  // A long device path shows its end; the whole path is in the tooltip.
  m_statusBar->SetPaneElide(kPanePort, Qt::ElideLeft);
  for (int i = kPaneDsr; i <= kPaneCts; ++i) SetLampIcon(i, Lamp::InOff);
  SetLampIcon(kPaneRts, Lamp::OutOff);
  SetLampIcon(kPaneDtr, Lamp::OutOff);
  root->addWidget(m_statusBar);

  ApplyFonts();

  connect(m_btnExecute, &QPushButton::clicked, this, [this] { OnExecute(); });
  connect(m_commandEdit, &CEnterEdit::EditComplete, this, [this] { OnEditComplete(); });
  connect(m_textPane, &CScrollEdit::LineActivated, this, &CCustomDlg::OnLineActivated);
  connect(m_textPane, &CScrollEdit::EnterPressed, this, &CCustomDlg::OnScrollEditComplete);
  connect(insCrLf, &QPushButton::clicked, this, [this] { OnInsert("\r\n", false); });
  connect(insEsc, &QPushButton::clicked, this, [this] { OnInsert("\x1b", true); });
  connect(insCtrlZ, &QPushButton::clicked, this, [this] { OnInsert("\x1a", true); });
  connect(insCtrlC, &QPushButton::clicked, this, [this] { OnInsert("\x03", true); });
  connect(addNew, &QPushButton::clicked, this, [this] { OnAddNew(); });
  connect(del, &QPushButton::clicked, this, [this] { OnDelete(); });
  connect(m_chkCustomOnly, &QPushButton::toggled, this, [this](bool on) { OnCustomOnly(on); });
  connect(m_actClear, &QAction::triggered, this, [this] { ClearLog(); });
  connect(m_actLogName, &QAction::triggered, this, [this] { SetLogFileName(); });
  connect(m_actLogging, &QAction::triggered, this, [this](bool on) { SetLogging(on); });
  connect(m_actShrink, &QAction::triggered, this, [this] { ShrinkFont(); });
  connect(m_actGrow, &QAction::triggered, this, [this] { GrowFont(); });
  auto relay = [this](const char* name, void (CCustomDlg::*press)()) {
    auto* t = new QTimer(this);
    t->setObjectName(QLatin1String(name));
    t->setSingleShot(true);
    t->setInterval(kRelayDelayMs);
    connect(t, &QTimer::timeout, this, press);
    return t;
  };
  m_connectRelay = relay("m_connectRelay", &CCustomDlg::PressMainConnect);
  m_disconnectRelay = relay("m_disconnectRelay", &CCustomDlg::PressMainDisconnect);
  connect(m_actConnect, &QAction::triggered, m_connectRelay, qOverload<>(&QTimer::start));
  connect(m_actDisconnect, &QAction::triggered, m_disconnectRelay, qOverload<>(&QTimer::start));
  connect(m_statusBar, &MMStatusBar::PaneCommand, this, &CCustomDlg::OnPaneCommand);
  connect(m_chkHexView, &QCheckBox::toggled, this, [this](bool on) {
    m_host.SetEnableHexTabLog(on);
    SyncDisplaySettings();
  });
  connect(m_chkTimeStamp, &QCheckBox::toggled, this, [this](bool on) {
    m_host.SetTimeInMainTab(on);
    SyncDisplaySettings();
  });
  connect(m_chkLocEchoTs, &QCheckBox::toggled, this, [this](bool on) {
    m_host.SetTimeInMainTabOut(on);
    SyncDisplaySettings();
  });
  connect(m_chkLocalEcho, &QCheckBox::toggled, this, [this](bool on) { m_host.SetShowAlways(on); });
}

void CCustomDlg::ReleaseLayoutForResizer() {
  if (!layout()) return;
  layout()->activate();
  if (m_splitter) {
    // A hidden splitter has not placed its children yet: split its area here,
    // the tree at its first width, the bar between, the tabs the rest.
    const QRect area = m_splitter->geometry();
    const int treeWidth = std::clamp(kTreeWidth, m_tree->minimumWidth(),
                                     std::max(m_tree->minimumWidth(), area.width() - kSplitterBar - 100));
    const QRect at[2] = {QRect(area.left(), area.top(), treeWidth, area.height()),
                         QRect(area.left() + treeWidth + kSplitterBar, area.top(),
                               area.width() - treeWidth - kSplitterBar, area.height())};
    QWidget* inSplitter[] = {m_tree, m_tabs};
    for (int i = 0; i < 2; ++i) {
      inSplitter[i]->setParent(this);
      inSplitter[i]->setGeometry(at[i]);
      inSplitter[i]->show();
    }
    delete m_splitter;
    m_splitter = nullptr;
  }
  delete layout();  // the widgets keep their geometry
  PlaceStatusBar();
}

void CCustomDlg::PlaceStatusBar() {
  // Like a control bar: across the whole client width, at the height the
  // resizer gives it (anchored to the bottom).
  if (!m_statusBar || layout()) return;
  const QRect g = m_statusBar->geometry();
  const QRect want(0, g.top(), width(), g.height());
  if (g != want) m_statusBar->setGeometry(want);
}

void CCustomDlg::resizeEvent(QResizeEvent* e) {
  // The resizer has laid the controls out already (its filter sees the
  // event first); only the status bar's width is the window's own.
  QWidget::resizeEvent(e);
  PlaceStatusBar();
}

void CCustomDlg::ApplyHostSettings() {
  const QSignalBlocker b1(m_chkHexView), b2(m_chkTimeStamp), b3(m_chkLocEchoTs), b4(m_chkLocalEcho);
  m_chkHexView->setChecked(m_host.EnableHexTabLog());
  m_chkTimeStamp->setChecked(m_host.TimeInMainTab());
  m_chkLocEchoTs->setChecked(m_host.TimeInMainTabOut());
  m_chkLocalEcho->setChecked(m_host.ShowAlways());
  SyncDisplaySettings();
  // A negative setting means nothing sensible: the default bound holds.
  const int lines = m_host.PaneScrollbackLines();
  for (CScrollEdit* pane : {m_textPane, m_hexPane}) {
    pane->SetScrollback(lines < 0 ? CScrollEdit::kDefaultScrollback : lines);
    // Text still queued past what the pane keeps is dropped before it is added.
    m_queue->SetBound(pane == m_textPane ? PaneId::Text : PaneId::Hex, pane->Scrollback(),
                      static_cast<qsizetype>(pane->Scrollback()) * pane->CharsPerLine());
  }
}

void CCustomDlg::SyncDisplaySettings() {
  m_display.SetHexView(m_chkHexView->isChecked());
  m_display.SetTimeStampIn(m_chkTimeStamp->isChecked());
  m_display.SetTimeStampOut(m_chkLocEchoTs->isChecked());
}

void CCustomDlg::ShowReceivedData(const char* bytes, int count) { m_display.ShowReceivedData(bytes, count); }

void CCustomDlg::DrainPanes() {
  // One turn. A pane past its scrollback drops its oldest lines, then takes
  // what was posted since its last turn, up to its share, and adds it in one
  // edit: it lays out its text once, and only the lines in view, however
  // many blocks came. The heavy steps (a trim, a large append, the document
  // compacting its storage) are spread over turns: once a turn has run
  // kTurnMs it starts no further step, and the panes take turns at going
  // first, so input, timers and painting come between.
  const uint64_t start = m_clock->NowMs();
  bool first = true;
  // A step runs when it is the turn's first or the turn has time left.
  auto step = [&] {
    const bool go = first || m_clock->NowMs() - start < kTurnMs;
    first = false;
    return go;
  };
  const bool hexFirst = m_hexTurnFirst;
  m_hexTurnFirst = !m_hexTurnFirst;
  for (const bool hex : {hexFirst, !hexFirst}) {
    CScrollEdit* pane = hex ? m_hexPane : m_textPane;
    uint64_t& ready = m_paneReady[hex ? 1 : 0];
    if (pane->OverScrollback() && step()) pane->TrimScrollback(CScrollEdit::kTrimPieceLines);  // owed
    if (m_clock->NowMs() < ready || Waiting(hex) || !step()) continue;
    const qsizetype share = Share(hex);
    const uint64_t appendStart = m_clock->NowMs();
    PaneTake take;
    m_queue->Take(hex ? PaneId::Hex : PaneId::Text, share, take);
    if (take.Empty()) continue;
    if (take.clearFirst) pane->DropAll();
    for (const PaneChunk& c : take.chunks) pane->Append(c.text, FormatFor(c.style));
    // Ending the edit lays out the lines in view. Under a stream that keeps
    // a pane at its full share, where that is dear (a Hex pane in view lays
    // out lines of 12,288 characters) the pane appends less often and more
    // at a time: after a layout that took t it waits 2t, so that it has at
    // most a third of the user-interface thread.
    qsizetype taken = 0;
    for (const PaneChunk& c : take.chunks) taken += c.text.size();
    const uint64_t began = m_clock->NowMs();
    pane->FinishAppends();  // a view at the end follows
    const uint64_t done = m_clock->NowMs();
    if (taken >= share) ready = done + 2 * (done - began);
    // Adding text costs about the same per character from turn to turn;
    // too short to measure means the pane keeps up at its most.
    if (taken >= kTurnMinChars) {
      m_paneCharsPerMs[hex ? 1 : 0] =
          done > appendStart ? static_cast<double>(taken) / static_cast<double>(done - appendStart) : 0;
      HeapAhead::Prepare();  // more than a turn's worth of small answers
    }
    if (pane->OverScrollback() && step()) pane->TrimScrollback(CScrollEdit::kTrimPieceLines);
  }
  // The rest comes in a later turn, as soon as a pane may go on. A timer,
  // not a posted call: a chain of posted calls can keep the event loop from
  // its timers for as long as the stream lasts.
  const uint64_t now = m_clock->NowMs();
  uint64_t next = UINT64_MAX;
  int waiting = -1;
  for (const bool hex : {false, true}) {
    CScrollEdit* pane = hex ? m_hexPane : m_textPane;
    const uint64_t ready = m_paneReady[hex ? 1 : 0];
    if (pane->OverScrollback()) next = now;
    if (Waiting(hex))
      waiting = hex ? 1 : 0;
    else if (m_queue->QueuedChars(hex ? PaneId::Hex : PaneId::Text) > 0)
      next = std::min(next, std::max(now, ready));
  }
  // Text left only for a pane out of view: the next post, or showing the
  // pane, brings the next turn.
  if (next == UINT64_MAX && waiting >= 0 && !m_queue->RestWhileWaiting(waiting ? PaneId::Hex : PaneId::Text))
    next = now;
  if (next != UINT64_MAX) m_drainTimer->start(static_cast<int>(std::min<uint64_t>(next - now, 1000)));
}

qsizetype CCustomDlg::Share(bool hex) const {
  // The Hex pane's long lines are cheap to store and dear to lay out: out
  // of view it takes more at a time.
  const CScrollEdit* pane = hex ? m_hexPane : m_textPane;
  const qsizetype most = hex && !pane->isVisible() ? kTurnHexChars : kTurnTextChars;
  const double charsPerMs = m_paneCharsPerMs[hex ? 1 : 0];
  return charsPerMs > 0 ? std::clamp(static_cast<qsizetype>(charsPerMs * kAppendMs), kTurnMinChars, most) : most;
}

bool CCustomDlg::Waiting(bool hex) const {
  // A pane behind the other tab of a shown window: text that comes faster
  // than the pane's share waits in the queue (which keeps no more than the
  // pane would) until the pane is shown. Nobody sees it meanwhile, and
  // adding and trimming it would cost the user-interface thread as much
  // as the pane in view.
  const CScrollEdit* pane = hex ? m_hexPane : m_textPane;
  return isVisible() && !pane->isVisible() &&
         m_queue->QueuedChars(hex ? PaneId::Hex : PaneId::Text) > Share(hex);
}

void CCustomDlg::OnLogError(const QString& message) {
  // The display has switched logging off already.
  {
    const QSignalBlocker b(m_actLogging);
    m_actLogging->setChecked(false);
  }
  m_actLogName->setEnabled(true);
  m_statusBar->SetPaneText(kPaneLog, QStringLiteral("No Log"));
  m_prompt->Message("The log file cannot be written; logging is off.\n" + message.toStdString());
}

void CCustomDlg::ChooseLogFile() {
  const std::string folder = m_host.DataFolder();
  if (!folder.empty()) MakePrivateFolder(QString::fromStdString(folder));
  m_logFileName = QString::fromStdString(ChooseLogFileName(folder));
  SetLogFilePath(JoinPath(folder, m_logFileName.toStdString()));
}

void CCustomDlg::SetLogFilePath(const std::string& path) {
  m_display.SetLogFilePath(path);
  // The pane shows the name; where the file lies is in its tooltip.
  m_statusBar->SetPaneTip(kPaneLog, QString::fromStdString(path));
}

void CCustomDlg::OnExecute(bool takeFocus) {
  // The module takes one byte per character: a character without a
  // single-byte form would go out as '?'. The line stays for mending.
  if (const char32_t bad = m_commandEdit->FirstNonLatin1()) {
    const QString ch = QString::fromUcs4(&bad, 1);
    const QString code = QStringLiteral("U+%1").arg(static_cast<uint>(bad), 4, 16, QLatin1Char('0')).toUpper();
    m_display.Post({{PaneId::Text, PieceStyle::Notice,
                     QStringLiteral("*** command not sent: \"%1\" (%2) is not a Latin-1 character\r\n")
                         .arg(ch, code)
                         .toStdString()}});
    if (takeFocus) m_commandEdit->setFocus();
    return;
  }
  ExecuteInput in;
  in.time = m_localClock.Now();
  in.commandLine = m_commandEdit->Bytes().toStdString();
  in.fromLogLine = m_fromLogLine;
  m_fromLogLine = false;
  in.suppressEcho = m_suppressEcho;
  in.hexView = m_chkHexView->isChecked();
  in.showAlways = m_host.ShowAlways();
  in.timeStampOut = m_chkLocEchoTs->isChecked();
  in.autoEnterApn = m_host.AutoEnterApn();
  in.apn = m_host.Apn();
  in.autoCheckMyNum = m_host.AutoCheckMyPhoneNbr();
  in.myNum = m_host.MyPhoneNbr();
  ExecutePlan plan = PlanExecute(in);
  // A refused line answers no login prompt (no refusal depends on one): the
  // prompt stays for the real reply.
  if (plan.refusal.empty()) {
    const ICustomDlgHost::LoginPrompt prompt = m_host.TakeLoginPrompt();
    if (prompt.username || prompt.password) {
      in.usernamePrompt = prompt.username;
      in.passwordPrompt = prompt.password;
      plan = PlanExecute(in);
    }
  }
  ExecuteTarget target(*this);
  RunExecute(plan, in.hexView, in.showAlways && !in.suppressEcho, target);
  if (plan.send) {
    // The user wants to see the answer: panes scrolled up go back to
    // their end and follow it.
    m_textPane->ScrollToEnd();
    m_hexPane->ScrollToEnd();
  }
  if (takeFocus) m_commandEdit->setFocus();
}

void CCustomDlg::OnEditComplete() {
  if (m_host.IsConnected()) {
    OnExecute();
    return;
  }
  SwitchSettings s{m_host.SendInitialATCommands(), m_host.DtrLowHighAfterReboot()};
  const SwitchResult r = ApplySwitches(m_commandEdit->Bytes().toStdString(), s);
  if (!r.recognised) return;
  m_host.SetSendInitialATCommands(s.sendInitialAt);
  m_host.SetDtrLowHighAfterReboot(s.dtrLowHigh);
  for (const auto& m : r.messages)
    if (!m.empty()) m_prompt->Message(m);
  m_commandEdit->clear();
}

void CCustomDlg::OnInsert(const QByteArray& bytes, bool execute) {
  if (m_sequenceBusy) {
    m_prompt->Message(kBusyText);
    return;
  }
  m_commandEdit->InsertAtEnd(bytes);
  if (!execute || !m_host.IsConnected()) return;
  m_suppressEcho = true;
  OnExecute();
  m_suppressEcho = false;
}

void CCustomDlg::OnScrollEditComplete() {
  // Without a connection nothing happens: the command line keeps its text.
  if (!m_host.IsConnected()) return;
  QString line;
  if (m_textPane->TakeLine(true, &line)) OnLineActivated(line);
}

void CCustomDlg::OnLineActivated(const QString& line) {
  // The pane shows a control character the module sent as U+FFFD, and a
  // password as its mask: such a line is refused by Execute, never sent
  // with '?' or the mask in its place.
  m_commandEdit->SetText(line);
  if (!m_host.IsConnected() || line.isEmpty()) return;
  m_fromLogLine = true;
  OnExecute();
}

bool CCustomDlg::LoadCommandTree() { return m_tree->LoadCommandTree(); }

void CCustomDlg::OnAddNew() {
  if (m_sequenceBusy) {
    m_prompt->Message(kBusyAddNew);
    return;
  }
  // The files hold one byte a character, as Execute sends them.
  if (const char32_t bad = m_commandEdit->FirstNonLatin1()) {
    m_prompt->Message("The command was not added: " + DescribeCharacter(bad) + " is not a Latin-1 character.");
    return;
  }
  m_tree->AddNew(m_commandEdit->Bytes().toStdString());
}

void CCustomDlg::OnDelete() {
  if (m_sequenceBusy) {
    m_prompt->Message(kBusyDelete);
    return;
  }
  m_tree->DeleteCommandItem(false);
}

void CCustomDlg::OnCustomOnly(bool on) {
  if (m_sequenceBusy) {
    m_prompt->Message(kBusyCustomOnly);
    const QSignalBlocker b(m_chkCustomOnly);
    m_chkCustomOnly->setChecked(!on);  // the box keeps the state that is in force
    return;
  }
  // Every edit is saved when it is made: nothing to write here.
  m_host.SetCustomOnly(on);
  m_tree->LoadCommandTree();
}

bool CCustomDlg::IsSerialIdle() {
  const std::shared_ptr<CAtChannel> ch = m_host.Channel();
  return ::IsSerialIdle(ch.get(), *m_clock);
}

void CCustomDlg::UpdateLineLamps() {
  const std::shared_ptr<CAtChannel> ch = m_host.Channel();
  SetLampIcons(m_lamps.Update(ch.get(), m_host.FlowControl()));
}

void CCustomDlg::SetLampIcons(const LampSet& lamps) {
  for (int i = 0; i < 6; ++i) SetLampIcon(kPaneDsr + i, lamps[i]);
}

void CCustomDlg::SetLampIcon(int pane, Lamp lamp) {
  const QString name = QLatin1String(LampName(lamp));
  if (m_statusBar->PaneIconName(pane) == name) return;
  m_statusBar->SetPaneIcon(pane, Svg(LampName(lamp)), name);
}

void CCustomDlg::OnPaneCommand(int id) {
  if (id == 102) ToggleLine(true);
  if (id == 105) ToggleLine(false);
}

void CCustomDlg::ToggleLine(bool dtr) {
  const std::shared_ptr<CAtChannel> ch = m_host.Channel();
  if (m_host.FlowControl() != 1 || !ch || !ch->IsOpen()) return;
  int state = 0;
  // A failed read gives no state to flip; the next lamp update shows grey.
  if (dtr ? ch->GetDtr(&state) : ch->GetRts(&state)) return;
  const bool on = state != 1;
  if (dtr)
    ch->SetDtr(on);
  else
    ch->SetRts(on);
  SetLampIcon(dtr ? kPaneDtr : kPaneRts, on ? Lamp::OutOn : Lamp::OutOff);
}


void CCustomDlg::PressMainConnect() {
  if (m_host.IsConnectEnabled()) {
    m_host.PressConnect();
  } else {
    m_prompt->Message("Start button not enabled");
    m_actConnect->setEnabled(false);
  }
  UpdateLineLamps();
}

void CCustomDlg::PressMainDisconnect() {
  if (m_host.IsDisconnectEnabled()) {
    m_host.PressDisconnect();
  } else {
    m_prompt->Message("Stop button not enabled");
    m_actDisconnect->setEnabled(false);
  }
  UpdateLineLamps();
}

void CCustomDlg::SetExecuteEnabled(bool on) { m_btnExecute->setEnabled(on); }

void CCustomDlg::SetConnectBarState(bool connectEnabled, bool disconnectEnabled) {
  m_actConnect->setEnabled(connectEnabled);
  m_actDisconnect->setEnabled(disconnectEnabled);
}

void CCustomDlg::SetStatusPaneText(int pane, const QString& text) { m_statusBar->SetPaneText(pane, text); }

void CCustomDlg::ShowPortClosed(const QString& line) {
  m_statusBar->SetPaneText(kPaneLog, QStringLiteral("Port closed"));
  m_statusBar->SetPaneTip(kPaneLog, line);
}

void CCustomDlg::ShowLogState() {
  m_statusBar->SetPaneText(kPaneLog, IsLogging() ? QStringLiteral("Log file: %1").arg(m_logFileName)
                                                 : QStringLiteral("No Log"));
  m_statusBar->SetPaneTip(kPaneLog, LogFilePath());
}

void CCustomDlg::SetLogging(bool on) {
  {
    const QSignalBlocker b(m_actLogging);
    m_actLogging->setChecked(on);
  }
  if (on) {
    // A name chosen as free is only a name until the file is made (another
    // program may log there meanwhile): choose again now and make the file
    // only if the name is still free.
    const bool newFile = m_logNameChosen;
    if (newFile) ChooseLogFile();
    // The file is opened (created) now, so that a folder that cannot be
    // written is said at once and not with the first traffic.
    std::string error;
    if (!m_display.StartLogging(&error, newFile)) {
      {
        const QSignalBlocker b(m_actLogging);
        m_actLogging->setChecked(false);
      }
      m_statusBar->SetPaneText(kPaneLog, QStringLiteral("No Log"));
      m_actLogName->setEnabled(true);
      m_prompt->Message("The log file cannot be opened; logging is off.\n" + error);
      return;
    }
    m_logNameChosen = false;
    m_actLogName->setEnabled(false);
    m_statusBar->SetPaneText(kPaneLog, QStringLiteral("Log file: %1").arg(m_logFileName));
  } else {
    m_display.StopLogging();
    m_statusBar->SetPaneText(kPaneLog, QStringLiteral("No Log"));
    m_actLogName->setEnabled(true);
  }
}

void CCustomDlg::SetLogFileName() {
  if (m_display.IsLogging()) {
    m_prompt->Message("Stop logging before changing log file name");
    m_actLogName->setEnabled(false);
    return;
  }
  const std::string chosen = m_prompt->AskLogFilePath(m_host.DataFolder());
  if (!chosen.empty()) {
    const std::string path = WithLogExtension(chosen);
    SetLogFilePath(path);
    m_logNameChosen = false;  // the user's file: appended to when it exists
    m_logFileName = QFileInfo(QString::fromStdString(path)).fileName();
  }
  m_actLogName->setEnabled(true);
}

void CCustomDlg::ClearLog() {
  if (!m_prompt->AskYesNo("Do you want to clear the Log View?")) return;
  m_textPane->clear();
  m_hexPane->clear();
  m_textPane->ScrollToEnd();  // an empty view follows what comes
  m_hexPane->ScrollToEnd();
  m_queue->PanesCleared();
  m_display.DropHeldCr();  // its line break went with the cleared text
}

void CCustomDlg::ApplyFonts() {
  // Fixed-pitch log text needs no shaping (no kerning, no ligatures):
  // leaving it out halves the time a Hex pane line of 12,288 characters
  // takes to lay out.
  QFont text(QStringLiteral("Lucida Sans Typewriter"));
  text.setStyleHint(QFont::TypeWriter, QFont::PreferNoShaping);
  text.setPixelSize(m_textHeight);
  m_textPane->setFont(text);
  QFont hex(QStringLiteral("Courier New"));
  hex.setStyleHint(QFont::TypeWriter, QFont::PreferNoShaping);
  hex.setPixelSize(m_hexHeight);
  hex.setWeight(m_hexBold ? QFont::Black : QFont::Normal);
  m_hexPane->setFont(hex);
}

void CCustomDlg::GrowFont() {
  if (m_textHeight < 20) m_textHeight += 2;
  m_hexHeight = m_textHeight;
  m_hexBold = true;  // the Hex pane turns heavy at its first change, as it always has
  ApplyFonts();
  m_tree->ResizeTreeFont(true, false);
}

void CCustomDlg::ShrinkFont() {
  if (m_textHeight > 10) m_textHeight -= 2;
  m_hexHeight = m_textHeight;
  m_hexBold = true;
  ApplyFonts();
  m_tree->ResizeTreeFont(false, true);
  // The command line shrinks with the panes but never grows.
  QFont f = m_commandEdit->font();
  const int px = f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize();
  if (px > 10) {
    f.setPixelSize(px - 2);
    m_commandEdit->setFont(f);
  }
}

void CCustomDlg::closeEvent(QCloseEvent* e) {
  // Never destroyed before the program ends: hide and let the main dialog
  // show it again. A run ends with the window: nothing is sent unseen.
  StopLooping();
  m_host.TerminalClosed();
  hide();
  e->ignore();
}

void CCustomDlg::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  UpdateLineLamps();
}

void CCustomDlg::paintEvent(QPaintEvent* e) {
  // Every repaint of a control (a scroll bar moving under a stream) paints
  // the background under it: the artwork is drawn once per size and copied.
  const qreal dpr = devicePixelRatioF();
  const QSize px = (QSizeF(size()) * dpr).toSize();
  if (m_backgroundCache.size() != px) {
    m_backgroundCache = QPixmap(px);
    m_backgroundCache.setDevicePixelRatio(dpr);
    m_backgroundCache.fill(Qt::transparent);
    QPainter cache(&m_backgroundCache);
    m_background->render(&cache, QRectF(rect()));
  }
  QPainter p(this);
  const QRect r = e->rect();
  p.drawPixmap(r, m_backgroundCache, QRectF(QPointF(r.topLeft()) * dpr, QSizeF(r.size()) * dpr).toRect());
}

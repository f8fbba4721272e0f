/*
 * Drives the terminal's module tools from toolbar actions: band selection, network analyzer, file
 * transfer, application download and firmware reflash. The handlers refuse while a run is active,
 * then ask for a file where one is needed, talk to the module over a briefly held channel link and
 * report through the session. A transfer runs on a worker whose reports are queued to the
 * user-interface thread, where a modal progress dialog serves them; its result then decides what
 * follows. A reflash goes from header check to version comparison to hand-over, and the channel
 * must be released before the external tool starts.
 */
#include "TerminalTools.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QToolBar>
#include <QWidget>

#include <filesystem>
#include <new>

#include "AtChannel.h"
#include "AtChannelLink.h"
#include "BandQuery.h"
#include "BandSelection.h"
#include "FlashToolLauncher.h"
#include "M2MApp.h"
#include "PortDiscovery.h"
#include "ProgDlg.h"
#include "ReflashDlg.h"
#include "ToolFile.h"

namespace {

// Slept through the link at the end of a hand-over, while the channel is still held and before the
// session disconnects.
constexpr uint32_t kBeforeDisconnectMs = 100;

// Takes and returns the local 8-bit encoding, as OpenFile does, so the result can go back in as a
// start folder. The file name is cut off: "/data/fw/a.bin" gives "/data/fw".
std::string Utf8Folder(const std::string& path) {
  return QFileInfo(QString::fromLocal8Bit(path.c_str())).absolutePath().toLocal8Bit().toStdString();
}

// The exchanges run on the user-interface thread and may wait seconds for
// a silent module: the cursor says so meanwhile.
class WaitCursor {
 public:
  // Qt stacks override cursors, so each set needs exactly one restore. The destructor does it on
  // every way out of the scope, and a copy would restore twice.
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// Replaces the first occurrence only and returns the text unchanged when there is none. The
// inserted text is not searched again, so a file name that itself holds "%s" stays as it is.
std::string Replace(std::string text, const std::string& what, const std::string& with) {
  const size_t at = text.find(what);
  if (at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

}  // namespace

// Hands the worker's reports to the user-interface thread, in order,
// without waiting; they are dropped once the tools are gone.
class CTerminalTools::Report final : public ITransferReport {
 public:
  // The tools object is the context of both queued calls: they run in its thread, and Qt discards
  // those still pending when it is destroyed.
  explicit Report(CTerminalTools& tools) : m_tools(&tools) {}
  void Progress(int64_t index, int64_t count) override {
    // The numbers are captured by value because the call runs later, once the event loop gets to
    // it, when the worker's arguments are gone.
    QMetaObject::invokeMethod(m_tools, [t = m_tools, index, count] { t->OnTransferProgress(index, count); },
                              Qt::QueuedConnection);
  }
  void Done(int result) override {
    // Takes the same queue as Progress, so the end arrives after the progress reports posted
    // before it.
    QMetaObject::invokeMethod(m_tools, [t = m_tools, result] { t->OnTransferDone(result); },
                              Qt::QueuedConnection);
  }

 private:
  CTerminalTools* m_tools;
};

class CTerminalTools::RealUi final : public ITerminalToolsUi {
 public:
  explicit RealUi(QWidget& owner) : m_owner(owner) {}
  // An empty folder starts the dialog in the current directory. A cancelled dialog gives an empty
  // string, which the callers take as the user's "no".
  std::string OpenFile(const std::string& title, const std::string& filter, const std::string& folder) override {
    const QString start = folder.empty() ? QDir::currentPath() : QString::fromLocal8Bit(folder.c_str());
    return QFileDialog::getOpenFileName(&m_owner, QString::fromStdString(title), start,
                                        QString::fromStdString(filter))
        .toLocal8Bit()
        .toStdString();
  }
  // The outputs are written only on acceptance, so a cancelled dialog leaves the port and speed of
  // the last choice in place.
  bool ChooseReflash(const ReflashPorts& ports, const std::string& speed, std::string& port,
                     std::string& chosenSpeed) override {
    CReflashDlg dlg(&m_owner, ports.entries, ports.selected, speed);
    if (dlg.exec() != QDialog::Accepted) return false;
    port = dlg.Port();
    chosenSpeed = dlg.Speed();
    return true;
  }

 private:
  QWidget& m_owner;
};

CTerminalTools::CTerminalTools(QWidget& terminal, ISession& session)
    : CTerminalTools(terminal, session, Services()) {}

// Each service left null or empty gets a built-in default below. Passed-in ui and launcher objects
// are not owned here and must outlive the tools; the defaults are held by m_ownUi and
// m_ownLauncher, with the raw pointers used in either case.
CTerminalTools::CTerminalTools(QWidget& terminal, ISession& session, Services services)
    : m_terminal(terminal),
      m_session(session),
      m_ui(services.ui),
      m_launcher(services.launcher),
      m_ports(std::move(services.ports)),
      m_transferClock(services.transferClock),
      m_programPath(std::move(services.programPath)),
      m_openAnalyzer(std::move(services.openAnalyzer)),
      m_report(std::make_unique<Report>(*this)) {
  if (!m_ui) {
    m_ownUi = std::make_unique<RealUi>(terminal);
    m_ui = m_ownUi.get();
  }
  if (!m_launcher) {
    m_ownLauncher = std::make_unique<CProcessFlashToolLauncher>();
    m_launcher = m_ownLauncher.get();
  }
  if (!m_ports) {
    // The modem rules are read from the settings at each call, not once here, so a changed setting
    // counts at the next reflash.
    m_ports = [this] {
      PortDiscovery discovery;
      discovery.SetUsbModemRules(
          ParseUsbModemRulesText(QString::fromStdString(m_session.Settings().usbModemRules)));
      std::vector<std::pair<std::string, std::string>> found;
      for (const PortInfo& p : discovery.Discover())
        found.emplace_back(p.name.toLocal8Bit().toStdString(), p.description.toLocal8Bit().toStdString());
      return found;
    };
  }
  if (m_programPath.empty()) m_programPath = QCoreApplication::applicationFilePath().toLocal8Bit().toStdString();
  WireToolbar();
}

// The worker reports through m_report, so it has to be joined before the members go.
CTerminalTools::~CTerminalTools() { EndTransfer(); }

// Finds the actions by object name below the terminal widget and enables those it finds. A missing
// action is skipped, so its tool simply has no button.
void CTerminalTools::WireToolbar() {
  auto wire = [this](const char* name, void (CTerminalTools::*handler)()) -> QAction* {
    QAction* a = m_terminal.findChild<QAction*>(QLatin1String(name));
    if (!a) return nullptr;
    a->setEnabled(true);
    connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    return a;
  };
  wire("actionReflash", &CTerminalTools::OnReflash);
  wire("actionTransferData", &CTerminalTools::OnTransferData);
  wire("actionNetworkAnalyzer", &CTerminalTools::OnNetworkAnalyzer);
  QAction* download = wire("actionAppDownload", &CTerminalTools::OnDravelDwnl);
  // Band Selection joins the tools that open a window onto the module.
  if (auto* bar = m_terminal.findChild<QToolBar*>(QStringLiteral("m_wndToolBar"))) {
    m_actBand = new QAction(QIcon(QStringLiteral(":/terminal/band.svg")), QStringLiteral("Band Selection"), bar);
    m_actBand->setObjectName(QStringLiteral("actionBandSelection"));
    m_actBand->setToolTip(QStringLiteral("Band Selection"));
    QList<QAction*> actions = bar->actions();
    // The new button goes right after the download button: with that at index 3 of 6, it is
    // inserted before index 4. If the download action is missing, not on the bar or the last one,
    // the null argument makes insertAction append.
    const qsizetype at = download ? actions.indexOf(download) : -1;
    bar->insertAction(at >= 0 && at + 1 < actions.size() ? actions[at + 1] : nullptr, m_actBand);
    connect(m_actBand, &QAction::triggered, this, [this] { OnBandSelection(); });
    // The bar was placed at its first size; it grows by the new button.
    bar->resize(bar->sizeHint());
  }
}

// The copy of the channel lives only for this check, so asking does not keep the port open. A null
// channel counts as closed.
bool CTerminalTools::ChannelOpen() {
  const std::shared_ptr<CAtChannel> ch = m_session.Channel();
  return ch && ch->IsOpen();
}

// The folder is both the start folder and, after a choice, the new remembered one; a cancel leaves
// it alone. Transfers and downloads share one folder, reflash has its own.
std::string CTerminalTools::ChooseFile(const std::string& title, const std::string& filter,
                                       std::string& folder) {
  const std::string path = m_ui->OpenFile(title, filter, folder);
  if (!path.empty()) folder = Utf8Folder(path);
  return path;
}

// ---- band selection and network analyzer ------------------------------------

void CTerminalTools::OnBandSelection() {
  const SessionIdentity id = m_session.Identity();
  if (auto refusal = RefuseModuleWindow(m_session.RunActive(), m_session.IsConnected(), id.tarvexModule, id.model)) {
    m_session.Notify(*refusal);
    return;
  }
  bool listed = false;
  {
    // The scope ends the guard, the link and the wait cursor, in that order, before a message or
    // window appears.
    WaitCursor wait;
    AtChannelLink link(m_session.Channel());
    StepGuard guard(m_session);
    guard.Take();
    listed = QueryBandCapability(link, m_session.Terminal(), id.numericResults);
  }
  // The program was closed while the module answered: no window opens.
  if (m_session.Closing()) return;
  if (!listed) {
    m_session.Notify(tool_text::kBandUndefined);
    return;
  }
  if (m_pBandSelection) return;
  CBandSelection* window = nullptr;
  // m_pBandSelection is set only after the constructor has succeeded, so running out of memory
  // leaves no half-made window behind and ends in a message.
  try {
    window = new CBandSelection(&m_terminal);
  } catch (const std::bad_alloc&) {
    m_session.Notify(tool_text::kBandCreateError);
    return;
  }
  m_pBandSelection = window;
  window->show();
  window->raise();
  window->activateWindow();
}

// Uses the same refusal rules as band selection but sends the module no query. A window already
// open is brought to the front instead of a second one being made.
void CTerminalTools::OnNetworkAnalyzer() {
  const SessionIdentity id = m_session.Identity();
  if (auto refusal = RefuseModuleWindow(m_session.RunActive(), m_session.IsConnected(), id.tarvexModule, id.model)) {
    m_session.Notify(*refusal);
    return;
  }
  if (m_pNetworkAnalyzer) {
    m_pNetworkAnalyzer->raise();
    m_pNetworkAnalyzer->activateWindow();
    return;
  }
  if (!m_openAnalyzer) {
    m_session.Notify(tools_text::kAnalyzerMissing);
    return;
  }
  m_pNetworkAnalyzer = m_openAnalyzer(&m_terminal);
}

// ---- transfers ----------------------------------------------------------------

void CTerminalTools::OnTransferData() {
  if (m_session.RunActive()) {
    m_session.Notify(tool_text::kBusy);
    return;
  }
  if (!ChannelOpen()) return;
  const std::string path = ChooseFile("Select file", "All Files (*)", m_strTransferFolder);
  if (path.empty()) return;
  m_strTransferPath = path;
  // completeBaseName drops only the last suffix: "log.tar.gz" is shown as "File name:log.tar". The
  // application download shows the full name instead.
  m_strProgressName =
      "File name:" + QFileInfo(QString::fromLocal8Bit(path.c_str())).completeBaseName().toLocal8Bit().toStdString();
  uint64_t size = 0;
  if (!CheckTransferFile(path, size)) return;
  RunTransfer(path, size, true);
}

// Checks model and release before asking for a file, prepares the module for the name and size,
// and only then sends the bytes. The launch question comes in ReportTransfer, after a complete
// transfer.
void CTerminalTools::OnDravelDwnl() {
  if (m_session.RunActive()) {
    m_session.Notify(tool_text::kBusy);
    return;
  }
  if (!ChannelOpen()) return;
  const SessionIdentity id = m_session.Identity();
  switch (CheckAppGates(id.model, id.firmware, m_bDvlFolder)) {
    // Without a known model the command ends silently; the other two refusals are explained to the
    // user.
    case AppGate::NoModel: return;
    case AppGate::ModuleNotApplicable:
      m_session.NotifyTitled(m2m_text::kCaption, m2m_text::kModuleNotApplicable);
      return;
    case AppGate::ReleaseNotApplicable:
      m_session.NotifyTitled(m2m_text::kCaption, m2m_text::kReleaseNotApplicable);
      return;
    case AppGate::Applicable: break;
  }
  const std::string path = ChooseFile("Select file", "Binary (*.bin) (*)", m_strTransferFolder);
  if (path.empty()) return;
  m_strTransferPath = path;
  // The name keeps its suffix because it is also the file's name on the module. It is checked
  // before the file is opened or anything is sent, and m_strM2MFileName keeps it for the launch
  // step after the transfer.
  const std::string name = QFileInfo(QString::fromLocal8Bit(path.c_str())).fileName().toLocal8Bit().toStdString();
  if (!IsSafeModuleFileName(name)) {
    m_session.Notify(Replace(m2m_text::kUnsafeName, "%s", name));
    return;
  }
  m_strM2MFileName = name;
  m_strProgressName = "File name:" + name;
  uint64_t size = 0;
  if (!CheckTransferFile(path, size)) return;

  AppStep prepared;
  {
    WaitCursor wait;
    AtChannelLink link(m_session.Channel());
    StepGuard guard(m_session);
    prepared = PrepareAppDownload({link, guard, m_session.Terminal(), id.numericResults},
                                  AppFolderOrder(id.swPkgVAccepted, m_bDvlFolder), name, size);
  }
  if (m_session.Closing()) return;
  if (!prepared.ok) {
    m_session.Notify(prepared.message);
    return;
  }
  // Set only once preparation has succeeded, so the earlier returns leave no mark. It tells
  // ReportTransfer to go on to the launch question.
  m_bM2MDownload = true;
  // The module counts the bytes of an application: they are not commands.
  RunTransfer(path, size, false);
}

// Opens the file just to check it against the size limit and learn its size; it is let go of on
// return. On failure the reason is shown and size stays untouched.
bool CTerminalTools::CheckTransferFile(const std::string& path, uint64_t& size) {
  ToolFile file;
  std::string reason;
  if (!file.Open(path, kMaxToolFileSize, reason)) {
    m_session.Notify(reason);
    return false;
  }
  size = file.Size();
  return true;
}

void CTerminalTools::RunTransfer(const std::string& path, uint64_t size, bool commandBytes) {
  // The file's bytes go out once the terminal's last command has its
  // answer; a close of the program meanwhile starts no transfer.
  m_session.AwaitTerminalCommand();
  // The download mark is cleared here because ReportTransfer, which normally does it, is not
  // reached; otherwise the next plain transfer would end with the launch question.
  if (m_session.Closing()) {
    m_bM2MDownload = false;
    return;
  }
  const int64_t chunks = TransferChunkCount(size);
  CProgDlg progress(&m_terminal, chunks);
  // The dialog lives on this stack frame while queued reports reach it through the member, so the
  // pointer must be null again before the function returns.
  m_pProgDlg = &progress;
  m_transferSize = size;
  m_strProgressSize = "File size:" + std::to_string(size);
  connect(&progress, &CProgDlg::CancelTransfer, this, [this] { m_transfer.Cancel(); });

  FileSendParam p{path, size, MakeChannelTransfer(m_session.Channel()), m_session.Terminal(), commandBytes};
  // Raised before the worker starts and lowered only after it is joined, so the pause covers the
  // worker's whole life.
  m_session.ReceivePause().Raise();
  m_pauseRaised = true;
  // A negative value means no result has come in. It stays so when Start fails or the dialog
  // closes before OnTransferDone, and then the worker is told to stop, not just joined.
  m_transferResult = -1;
  // exec runs a nested event loop, and that loop delivers the queued progress and end reports.
  // Without it the dialog would neither move nor close.
  if (m_transfer.Start(std::move(p), *m_report, m_transferClock)) progress.exec();
  // The worker has posted its end (or never ran); its thread returns now.
  if (m_transferResult < 0)
    m_transfer.StopAndJoin();
  else
    m_transfer.Join();
  if (m_pauseRaised) {
    m_session.ReceivePause().Lower();
    m_pauseRaised = false;
  }
  m_pProgDlg = nullptr;
  // With no result from the worker, the transfer is reported as stopped.
  ReportTransfer(m_transferResult < 0 ? kTransferStopped : m_transferResult);
}

void CTerminalTools::OnTransferProgress(int64_t index, int64_t count) {
  (void)count;
  // A report delivered after the dialog has gone is ignored.
  if (!m_pProgDlg) return;
  // The report with index 0 fills in the name and size; later ones only move the bar.
  if (index == 0)
    m_pProgDlg->SetTexts(QString::fromLocal8Bit(m_strProgressName.c_str()),
                         QString::fromStdString(m_strProgressSize));
  m_pProgDlg->SetPosition(index);
}

void CTerminalTools::OnTransferDone(int result) {
  // Stored before done() ends the dialog's loop, because RunTransfer reads it as soon as exec
  // returns. The 1 passed to done() is not looked at there.
  m_transferResult = result;
  if (m_pProgDlg) m_pProgDlg->done(1);
}

void CTerminalTools::ReportTransfer(int result) {
  // Copied and cleared first, so that no outcome below, with its early return, carries the mark
  // into the next transfer.
  const bool download = m_bM2MDownload;
  m_bM2MDownload = false;
  if (result == kTransferCancelled) {
    m_session.Notify("download of " + m_strProgressName + " cancelled\r\n");
    return;
  }
  if (result == kTransferFileChanged) {
    m_session.Notify(m_strProgressName + ", error in download\r\nThe file changed during the transfer: it no longer has the " +
                     std::to_string(m_transferSize) + " bytes it had when the transfer began.");
    return;
  }
  if (result == kTransferNotTaken) {
    m_session.Notify(m_strProgressName +
                     ", error in download\r\nThe module did not take the end of the file in the time the port's "
                     "speed allows; what was still waiting to go out was dropped.");
    return;
  }
  if (result != kTransferSent) {
    m_session.Notify(m_strProgressName + ", error in download\r\n");
    return;
  }
  // A plain transfer that succeeds ends without a message.
  if (!download) return;
  // Asked before the link is made, so the channel is not held while the user thinks. Both answers
  // lead to a module step: yes to StartM2MAppl, no to RunFileM2MAppl.
  const bool start = m_session.AskYesNoTitled(m2m_text::kCaption, m2m_text::kLaunchQuestion);
  const SessionIdentity id = m_session.Identity();
  AppStep r;
  {
    WaitCursor wait;
    AtChannelLink link(m_session.Channel());
    StepGuard guard(m_session);
    const AppLink at{link, guard, m_session.Terminal(), id.numericResults};
    const AppFolders folders = AppFolderOrder(id.swPkgVAccepted, m_bDvlFolder);
    r = start ? StartM2MAppl(at, folders, m_strM2MFileName) : RunFileM2MAppl(at, folders, m_strM2MFileName);
  }
  if (!r.message.empty()) m_session.Notify(r.message);
}

// Blocks until the worker's thread has ended.
void CTerminalTools::EndTransfer() { m_transfer.StopAndJoin(); }

// ---- firmware -----------------------------------------------------------------

void CTerminalTools::OnReflash() {
  if (m_session.RunActive()) {
    m_session.Notify(tool_text::kBusy);
    return;
  }
  if (!ChannelOpen()) return;
  const std::string path =
      ChooseFile("Select binary file for reflash the module", "All Files (*)", m_strReflashFolder);
  if (path.empty()) return;
  std::error_code ec;
  // The error_code form does not throw; a path that cannot be examined is treated like a missing
  // file, and the command ends silently.
  if (!std::filesystem::exists(path, ec) || ec) return;
  CheckFirmwareFile(path);
}

// Returns 1 once the versions were compared and found to match or differ, even if the user
// declines the upgrade or the tool does not start. It returns 0 when the check ended earlier,
// after a message or because the channel is closed.
int CTerminalTools::CheckFirmwareFile(const std::string& path) {
  std::string reason;
  // The header is read into a member because LaunchReflashTool later takes the link mode from it.
  switch (ReadFirmwareHeader(path, m_FirmwareHeader, &reason)) {
    case HeaderRead::FileError:
      m_session.Notify(reason.empty() ? std::string(firmware_text::kFileError)
                                      : std::string(firmware_text::kFileError) + "\n" + reason);
      return 0;
    case HeaderRead::Bad: m_session.Notify(firmware_text::kBadStream); return 0;
    case HeaderRead::Ok: break;
  }
  // A stream version above the supported maximum gets the same message as an unreadable header;
  // the maximum itself still passes.
  if (HeaderStreamVersion(m_FirmwareHeader) > kMaxStreamVersion) {
    m_session.Notify(firmware_text::kBadStream);
    return 0;
  }
  if (!ChannelOpen()) return 0;
  const SessionIdentity id = m_session.Identity();
  ModuleVersions v;
  {
    // Scoped: the hand-over below needs the channel to be let go of.
    AtChannelLink link(m_session.Channel());
    WaitCursor wait;
    StepGuard guard(m_session);
    v = ReadModuleVersions(link, guard, m_session.Terminal(), id.numericResults);
  }
  if (!v.ok) {
    m_session.Notify(v.message);
    return 0;
  }
  switch (CompareFirmwareVersions(v.revision, HeaderVersion(m_FirmwareHeader))) {
    case VersionMatch::NoDot: m_session.Notify(firmware_text::kNoVersion); return 0;
    case VersionMatch::NoSecondDot: m_session.Notify(firmware_text::kNoPartialVersion); return 0;
    case VersionMatch::Match:
      if (m_session.AskYesNo(firmware_text::kUpgradeQuestion)) LaunchReflashTool(path);
      return 1;
    case VersionMatch::Mismatch:
      // A mismatch goes into the terminal as text with the module's model, not into a message box.
      Echo(m_session.Terminal(), std::string(firmware_text::kNotCompatible) + v.model);
      return 1;
  }
  return 1;
}

// Returns 1 once a start of the tool was tried, even if it failed, and 0 if the hand-over ended
// before that.
int CTerminalTools::LaunchReflashTool(const std::string& path) {
  const ReflashPorts ports = BuildReflashPorts(m_ports(), m_session.Settings().comPort);
  std::string speed;
  {
    // The speed is read first as the dialog's preset. The scope drops this copy of the channel
    // before the dialog opens.
    const std::shared_ptr<CAtChannel> ch = m_session.Channel();
    if (!ch || !ch->IsOpen()) return 0;
    ch->GetSpeed(speed);
  }
  // A cancel here costs nothing: up to this point the module was neither shut down nor
  // disconnected.
  if (!m_ui->ChooseReflash(ports, speed, m_strReflashPort, m_strReflashSpeed)) return 0;

  const SessionIdentity id = m_session.Identity();
  // Starts as true because the self-link branch shuts nothing down and has to pass the check
  // below; only ShutdownForHandOver can turn it false.
  bool shutDown = true;
  {
    // This copy of the channel must be gone before Disconnect: the port
    // closes with the channel's last holder, and the tool needs it.
    AtChannelLink link(m_session.Channel());
    WaitCursor wait;
    StepGuard guard(m_session);
    if (HeaderLinkMode(m_FirmwareHeader) == kSelfLinkMode) {
      // The module stays on and finds the tool itself; its storages go
      // back now, as Disconnect would.
      guard.Take();
      RestoreStorages(&link, m_session.StoragesToRestore());
      guard.Release();
      Echo(m_session.Terminal(), reflash_text::kSelfLink);
    } else {
      shutDown = ShutdownForHandOver(link, guard, m_session.Terminal(), id.numericResults,
                                     m_session.StoragesToRestore());
    }
    if (shutDown) link.SleepMs(kBeforeDisconnectMs);
  }
  // Told only after the link, guard and wait cursor are gone. The session is still connected,
  // since the disconnect comes later.
  if (!shutDown) {
    m_session.Notify(reflash_text::kShutdown);
    return 0;
  }
  // The program was closed meanwhile: no tool is started after it.
  if (m_session.Closing()) return 0;
  // Serves twice: to find the flash tool together with the setting, and as the folder handed to
  // the launcher.
  const std::string folder = ExecutableFolder(m_programPath);
  {
    // A close made during the disconnect (a second or so) is handled when
    // the hold ends, and found right below.
    const std::shared_ptr<void> input = m_session.HoldUserInput();
    m_session.DisconnectForHandOver();
  }
  // Asked again because the close may have come during the disconnect, after the first check.
  if (m_session.Closing()) return 0;

  const std::string program = FlashToolProgram(m_session.Settings().flashToolPath, folder);
  const int error =
      m_launcher->Start(program, ReflashArguments(path, m_strReflashPort, m_strReflashSpeed), folder);
  // Zero means the tool was started; any other value is turned into a text in the terminal. The
  // session stays disconnected in both cases.
  if (error != 0) Echo(m_session.Terminal(), FlashToolStartError(error));
  return 1;
}

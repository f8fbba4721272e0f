#include "FeatureHost.h"

#include <QApplication>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>
#include <QToolButton>

#include "CSettingsDlg.h"
#include "CallDlg.h"
#include "CustomDlg.h"
#include "InputHold.h"
#include "MfcPropSheetLS.h"
#include "PhonebookDlg.h"
#include "PlainText.h"
#include "QtFeatureWindow.h"
#include "QuillonDlg.h"
#include "SerialPort.h"
#include "VeltraDlg.h"

namespace {

// A message box asked for inside a button handler shows the normal cursor,
// not the handler's wait cursor; the wait cursor returns after it.
class NormalCursorWhileAsking {
 public:
  NormalCursorWhileAsking() : m_active(QApplication::overrideCursor() != nullptr) {
    if (m_active) QApplication::setOverrideCursor(Qt::ArrowCursor);
  }
  ~NormalCursorWhileAsking() {
    if (m_active) QApplication::restoreOverrideCursor();
  }
  NormalCursorWhileAsking(const NormalCursorWhileAsking&) = delete;
  NormalCursorWhileAsking& operator=(const NormalCursorWhileAsking&) = delete;

 private:
  bool m_active;
};

}  // namespace

QString SettingsPortName(const std::string& saved) {
  static const QRegularExpression comName(QStringLiteral("^[Cc][Oo][Mm][0-9]{1,8}$"));
  const QString name = QString::fromStdString(saved);
  if (comName.match(name).hasMatch()) {
    // The same mapping as the serial device's open, so both agree.
    const std::string path = SerialPathFor(saved);
    if (path.rfind("/dev/ttyS", 0) == 0) return QString::fromStdString(path);
  }
  return name;
}

CFeatureHost::CFeatureHost(CQuillonDlg& dlg) : m_dlg(dlg), m_slots(*this) { WatchMainWindow(); }

void CFeatureHost::WatchMainWindow() {
  delete m_mainWatcher;
  m_mainWatcher = new WindowMoveWatcher(&m_dlg, m_settleMs);
  m_mainWatcher->onMove = [this] { m_slots.OnMainMoved(); };
  m_mainWatcher->onMoveEnded = [this] { m_slots.OnMainMoveEnded(); };
}

void CFeatureHost::SetMoveSettleMs(int ms) {
  m_settleMs = ms;
  WatchMainWindow();
}

CFeatureHost::~CFeatureHost() {
  // Both refer to this object; the main dialog's own clean-up comes later.
  delete m_mainWatcher;
  delete m_settingsDlg;
  m_dlg.m_pSettingsDlg = nullptr;
  delete m_consumeDlg;
  m_dlg.m_pVeltraDlg = nullptr;
}

CSettingsDlg* CFeatureHost::SettingsDlg() const { return m_settingsDlg.data(); }

CVeltraDlg* CFeatureHost::ConsumeDlg() const { return m_consumeDlg.data(); }

void CFeatureHost::EndCalls() {
  for (CCallWindow* w : {m_phonebookDlg.data(), m_callDlg.data()})
    if (w) w->EndCallAndWait();
}

void CFeatureHost::AdoptTerminal() {
  CCustomDlg* terminal = m_dlg.m_pCustomDlg;
  if (!terminal) return;
  QtFeatureWindow::Steps steps;
  steps.prepare = [terminal](bool connected, bool) {
    terminal->SetExecuteEnabled(connected);
    terminal->UpdateLineLamps();
  };
  steps.isSerialIdle = [terminal] {
    // It watches the port for 300 ms: a second button clicked meanwhile
    // would open its window after this one.
    UserInputHold hold;
    return terminal->IsSerialIdle();
  };
  m_slots.Adopt(kSlotAtTerminal, std::make_unique<QtFeatureWindow>(terminal, m_slots,
                                                                   kSlotAtTerminal, steps,
                                                                   m_settleMs));
}

// ---- IFeatureHost

DockRect CFeatureHost::MainRect() const {
  return ToDockRect(m_mainWatcher ? m_mainWatcher->Frame() : m_dlg.frameGeometry());
}

DockRect CFeatureHost::ScreenArea(const DockRect& r) const {
  QScreen* screen = QGuiApplication::screenAt(QPoint(r.left, r.top));
  if (!screen) screen = m_dlg.screen();
  return screen ? ToDockRect(screen->availableGeometry()) : DockRect{};
}

bool CFeatureHost::MoveMainWindow(const DockRect& r) {
  if (!m_mainWatcher) return false;
  m_mainWatcher->MoveWindow(r);
  return true;
}

bool CFeatureHost::IsConnected() const { return m_dlg.m_bConnected.load(); }

void CFeatureHost::BeginWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

void CFeatureHost::EndWaitCursor() { QApplication::restoreOverrideCursor(); }

void CFeatureHost::SetButtonEnabled(int slot, bool enabled) {
  QToolButton* const buttons[kFeatureSlotCount] = {m_dlg.m_btnSms,      m_dlg.m_btnSettings,
                                                   m_dlg.m_btnPhonebook, m_dlg.m_btnCalls,
                                                   m_dlg.m_btnAtTerminal, m_dlg.m_btnConsume};
  if (slot >= 0 && slot < kFeatureSlotCount && buttons[slot]) buttons[slot]->setEnabled(enabled);
}

void CFeatureHost::ShowMessage(const std::string& text) {
  NormalCursorWhileAsking cursor;
  if (IUserPrompt* prompt = m_dlg.Services().prompt)
    prompt->Inform(text);
  else
    ShowPlainBox(&m_dlg, QMessageBox::Information, QStringLiteral("Quillon"), QString::fromStdString(text));
}

std::unique_ptr<IFeatureWindow> CFeatureHost::CreateFeatureWindow(int slot) {
  switch (slot) {
    case kSlotSettings:
      return CreateSettingsWindow();
    case kSlotSms:
      return CreateSmsWindow();
    case kSlotAtTerminal:
      // Made at start-up; when that failed there is none to show.
      return nullptr;
    case kSlotConsume:
      return CreateConsumeWindow();
    case kSlotPhonebook:
    case kSlotCalls:
      return CreateCallWindow(slot);
    default:
      return nullptr;
  }
}

std::unique_ptr<IFeatureWindow> CFeatureHost::CreateSettingsWindow() {
  auto* dlg = new CSettingsDlg(*this, &m_dlg);
  m_settingsDlg = dlg;
  m_dlg.m_pSettingsDlg = dlg;
  // Connect and Disconnect, from wherever they were pressed, lock and free
  // what must not change while connected.
  QObject::connect(&m_dlg, &CQuillonDlg::ConnectionStateChanged, dlg,
                   [dlg](bool connected) { dlg->SetConnectionState(connected); });
  QtFeatureWindow::Steps steps;
  steps.prepare = [dlg](bool, bool justCreated) { dlg->PrepareForShow(justCreated); };
  return std::make_unique<QtFeatureWindow>(dlg, m_slots, kSlotSettings, steps, m_settleMs);
}

std::unique_ptr<IFeatureWindow> CFeatureHost::CreateConsumeWindow() {
  auto* dlg = new CVeltraDlg(m_dlg.Session(), &m_dlg, consumeClock);
  m_consumeDlg = dlg;
  m_dlg.m_pVeltraDlg = dlg;
  dlg->onClosed = [this] { m_slots.OnWindowClosed(kSlotConsume); };
  // A connection opened or closed while the window is shown is taken up at
  // once, as a new showing would.
  QObject::connect(&m_dlg, &CQuillonDlg::ConnectionStateChanged, dlg, [dlg](bool) {
    if (dlg->isVisible()) dlg->Attach();
  });
  QtFeatureWindow::Steps steps;
  steps.afterShow = [dlg] { dlg->Attach(); };
  return std::make_unique<QtFeatureWindow>(dlg, m_slots, kSlotConsume, steps, m_settleMs);
}

std::unique_ptr<IFeatureWindow> CFeatureHost::CreateSmsWindow() {
  auto* sheet = new CMfcPropSheetLS(m_dlg.Session(), &m_dlg);
  m_dlg.m_pSmsSheet = sheet;
  // Connect hands the pages the channel, Disconnect takes it back and
  // empties the inbox.
  QObject::connect(&m_dlg, &CQuillonDlg::ConnectionStateChanged, sheet,
                   [sheet](bool connected) { sheet->SetConnectionState(connected); });
  QObject::connect(sheet, &CMfcPropSheetLS::Closed, sheet,
                   [this] { m_slots.OnWindowClosed(kSlotSms); });
  QtFeatureWindow::Steps steps;
  steps.prepare = [sheet](bool connected, bool) { sheet->EnableModuleButtons(connected); };
  steps.afterShow = [this, sheet] { sheet->SetChannel(m_dlg.Session().Channel()); };
  return std::make_unique<QtFeatureWindow>(sheet, m_slots, kSlotSms, steps, m_settleMs);
}

std::unique_ptr<IFeatureWindow> CFeatureHost::CreateCallWindow(int slot) {
  CCallWindow* dlg = nullptr;
  if (slot == kSlotPhonebook) {
    dlg = new CPhonebookDlg(m_dlg.Session(), &m_dlg);
    m_phonebookDlg = dlg;
    m_dlg.m_pPhonebookDlg = dlg;
  } else {
    dlg = new CCallDlg(m_dlg.Session(), &m_dlg);
    m_callDlg = dlg;
    m_dlg.m_pCallDlg = dlg;
  }
  dlg->SetPauseClock(callPauseClock);
  // Disconnect disables Get list and Do call and empties the list; Connect
  // enables them while the window is shown.
  QObject::connect(&m_dlg, &CQuillonDlg::ConnectionStateChanged, dlg,
                   [dlg](bool connected) { dlg->SetConnectionState(connected); });
  QObject::connect(dlg, &CCallWindow::Closed, dlg, [this, slot] { m_slots.OnWindowClosed(slot); });
  QtFeatureWindow::Steps steps;
  steps.prepare = [dlg](bool connected, bool) { dlg->EnableModuleButtons(connected); };
  steps.isCallRunning = [dlg] { return dlg->IsCallRunning(); };
  steps.endCallAndWait = [dlg] { dlg->EndCallAndWait(); };
  return std::make_unique<QtFeatureWindow>(dlg, m_slots, slot, steps, m_settleMs);
}

// ---- ISettingsHost

SettingsValues CFeatureHost::FromRecord() const {
  const CQuillonDlg& d = m_dlg;
  SettingsValues v;
  v.m_strComPort = SettingsPortName(d.m_strComPort);
  v.m_strComSpeed = QString::fromStdString(d.m_strComSpeed);
  v.m_nComParity = d.m_nComParity;
  v.m_nComDataBits = d.m_nComDataBits;
  v.m_nComStopBits = d.m_nComStopBits;
  v.m_nComFlowControl = d.m_nComFlowControl;
  v.m_nFtdiDevice = d.m_nFtdiDevice;
  // After the SIM rejected the stored PIN the window shows the switch off, as
  // it is in force for the rest of the run.
  v.m_bAutoEnterPIN = d.PinAutoEntryInForce();
  v.m_strPin = QString::fromStdString(d.m_strPin);
  v.m_bAutoEnterAPN = d.m_bAutoEnterAPN != 0;
  v.m_strApn = QString::fromStdString(d.m_strApn);
  v.m_bAutoCheckMyPhoneNbr = d.m_bAutoCheckMyPhoneNbr != 0;
  v.m_strMyPhoneNbr = QString::fromStdString(d.m_strMyPhoneNbr);
  v.m_nTimerSeq = d.m_nTimerSeq;
  return v;
}

SettingsValues& CFeatureHost::Settings() {
  m_values = m_pulled = FromRecord();
  return m_values;
}

void CFeatureHost::SettingsChanged() {
  CQuillonDlg& d = m_dlg;
  const SettingsValues& v = m_values;
  const SettingsValues& was = m_pulled;
  // Only what the window changed: an unchanged "COM1" stays "COM1".
  if (v.m_strComPort != was.m_strComPort) d.m_strComPort = v.m_strComPort.toStdString();
  if (v.m_strComSpeed != was.m_strComSpeed) d.m_strComSpeed = v.m_strComSpeed.toStdString();
  if (v.m_nComParity != was.m_nComParity) d.m_nComParity = v.m_nComParity;
  if (v.m_nComDataBits != was.m_nComDataBits) d.m_nComDataBits = v.m_nComDataBits;
  if (v.m_nComStopBits != was.m_nComStopBits) d.m_nComStopBits = v.m_nComStopBits;
  if (v.m_nComFlowControl != was.m_nComFlowControl) d.m_nComFlowControl = v.m_nComFlowControl;
  if (v.m_nFtdiDevice != was.m_nFtdiDevice) d.m_nFtdiDevice = v.m_nFtdiDevice;
  if (v.m_bAutoEnterPIN != was.m_bAutoEnterPIN) {
    d.m_bAutoEnterPIN = v.m_bAutoEnterPIN ? 1 : 0;
    if (v.m_bAutoEnterPIN) d.RearmPinAutoEntry();  // ticked again by the user
  }
  if (v.m_strPin != was.m_strPin) {
    d.m_strPin = v.m_strPin.toStdString();
    d.PinApplied();
  }
  if (v.m_bAutoEnterAPN != was.m_bAutoEnterAPN) d.m_bAutoEnterAPN = v.m_bAutoEnterAPN ? 1 : 0;
  if (v.m_strApn != was.m_strApn) d.m_strApn = v.m_strApn.toStdString();
  if (v.m_bAutoCheckMyPhoneNbr != was.m_bAutoCheckMyPhoneNbr)
    d.m_bAutoCheckMyPhoneNbr = v.m_bAutoCheckMyPhoneNbr ? 1 : 0;
  if (v.m_strMyPhoneNbr != was.m_strMyPhoneNbr) d.m_strMyPhoneNbr = v.m_strMyPhoneNbr.toStdString();
  if (v.m_nTimerSeq != was.m_nTimerSeq) d.m_nTimerSeq = v.m_nTimerSeq;
  m_pulled = m_values;
}

bool CFeatureHost::PinAutoEntryOffForRun() const {
  return m_dlg.m_bAutoEnterPIN != 0 && !m_dlg.PinAutoEntryInForce();
}

bool CFeatureHost::IsConnectEnabled() const { return m_dlg.m_btnConnect->isEnabled(); }

bool CFeatureHost::IsDisconnectEnabled() const { return m_dlg.m_btnDisconnect->isEnabled(); }

void CFeatureHost::Connect() { m_dlg.OnConnect(); }

void CFeatureHost::Disconnect() { m_dlg.OnDisconnect(); }

void CFeatureHost::SetStatusPane(int pane, const QString& text) {
  if (m_dlg.m_pCustomDlg) m_dlg.m_pCustomDlg->SetStatusPaneText(pane, text);
}

void CFeatureHost::SettingsClosed() { m_slots.OnWindowClosed(kSlotSettings); }

std::vector<PortInfo> CFeatureHost::DiscoverPorts() {
  PortDiscovery discovery(portRoot);
  discovery.SetUsbModemRules(
      ParseUsbModemRulesText(QString::fromStdString(m_dlg.m_strUsbModemRules)));
  return discovery.Discover();
}

IFtdiEnum& CFeatureHost::Ftdi() { return ftdi ? *ftdi : FtdiEnum(); }

void CFeatureHost::ShowMessage(const QString& text, bool exclamation) {
  NormalCursorWhileAsking cursor;
  IUserPrompt* prompt = m_dlg.Services().prompt;
  if (prompt && exclamation)
    prompt->Warn(text.toStdString());
  else if (prompt)
    prompt->Inform(text.toStdString());
  else if (exclamation)
    ShowPlainBox(&m_dlg, QMessageBox::Warning, QStringLiteral("Quillon"), text);
  else
    ShowPlainBox(&m_dlg, QMessageBox::Information, QStringLiteral("Quillon"), text);
}

// ---- The main dialog's feature buttons

void CQuillonDlg::InitFeatureWindows() {
  m_featureHost = std::make_unique<CFeatureHost>(*this);
  m_featureHost->AdoptTerminal();
}

void CQuillonDlg::OnSms() {
  if (m_featureHost) m_featureHost->Slots().Open(kSlotSms);
}

void CQuillonDlg::OnConnectionProperties() {
  if (m_featureHost) m_featureHost->Slots().Open(kSlotSettings);
}

void CQuillonDlg::OnPhonebook() {
  if (m_featureHost) m_featureHost->Slots().Open(kSlotPhonebook);
}

void CQuillonDlg::OnCalls() {
  if (m_featureHost) m_featureHost->Slots().Open(kSlotCalls);
}

void CQuillonDlg::OnAtTerminal() {
  if (m_featureHost) m_featureHost->Slots().Open(kSlotAtTerminal);
}

void CQuillonDlg::OnConsume() {
  if (m_featureHost) m_featureHost->Slots().Open(kSlotConsume);
}

#include "SessionHost.h"

#include <QApplication>
#include <QMessageBox>

#include "CustomDlg.h"
#include "InputHold.h"
#include "PlainText.h"
#include "QuillonDlg.h"
#include "TransparentControls.h"

namespace {

const char* kAppTitle = "Quillon";

std::string Latin1(const QString& text) { return text.toLatin1().toStdString(); }

// The window a box belongs to: the one the user works in; right after a
// modal window closed there may be none active, and then the terminal (where
// the tools live) when it is shown, so the main window is not raised over it.
QWidget* BoxParent(CQuillonDlg& dlg) {
  if (QWidget* active = QApplication::activeWindow()) return active;
  if (dlg.m_pCustomDlg && dlg.m_pCustomDlg->isVisible()) return dlg.m_pCustomDlg;
  return &dlg;
}

}  // namespace

CSessionHost::CSessionHost(CQuillonDlg& dlg) : m_dlg(dlg), m_echo(dlg) {}

std::shared_ptr<CAtChannel> CSessionHost::Channel() { return m_dlg.ChannelForAnyThread(); }

bool CSessionHost::IsConnected() { return m_dlg.m_bConnected.load(); }

RxPause& CSessionHost::ReceivePause() { return m_dlg.m_bRxPause; }

std::shared_ptr<void> CSessionHost::HoldUserInput() { return std::make_shared<UserInputHold>(); }

SessionIdentity CSessionHost::Identity() {
  SessionIdentity id;
  if (!m_dlg.m_bConnected.load()) return id;
  id.imei = m_dlg.m_szImei;
  id.manufacturer = m_dlg.m_strManufacturer;
  // Model and firmware as the main window shows them.
  if (m_dlg.m_staticModel) id.model = Latin1(m_dlg.m_staticModel->text());
  if (m_dlg.m_staticFwRelease) id.firmware = Latin1(m_dlg.m_staticFwRelease->text());
  id.imsi = m_dlg.m_szImsi;
  id.mccMnc = m_dlg.m_szMccMnc;
  id.iccid = m_dlg.m_szIccid;
  id.bandList = m_dlg.m_szBandList;
  id.band = m_dlg.m_szBand;
  id.fwRelease = m_dlg.m_szFwRelease;
  id.tarvexModule = m_dlg.m_bTarvexModule != 0;
  id.bluetoothModule = m_dlg.m_bBluetoothModule != 0;
  id.wifiModule = m_dlg.m_bWifiModule != 0;
  id.swPkgVAccepted = m_dlg.m_connection && m_dlg.m_connection->state.swPkgVSupported == 1;
  id.echoError = m_dlg.m_bEchoError != 0;
  id.numericResults = m_dlg.m_bNumericResults != 0;
  return id;
}

SessionSettings CSessionHost::Settings() {
  SessionSettings s;
  s.comPort = m_dlg.m_strComPort;
  s.comSpeed = m_dlg.m_strComSpeed;
  s.apn = m_dlg.m_strApn;
  s.myPhoneNbr = m_dlg.m_strMyPhoneNbr;
  s.dataFolder = m_dlg.DataFolderPath().toStdString();
  s.flashToolPath = m_dlg.m_strFlashToolPath;
  s.usbModemRules = m_dlg.m_strUsbModemRules;
  return s;
}

IEchoSink* CSessionHost::Terminal() { return m_dlg.m_pCustomDlg ? &m_echo : nullptr; }

void CSessionHost::AwaitTerminalCommand() {
  CCustomDlg* term = m_dlg.m_pCustomDlg;
  // Kept off the channel (an exchange under way, a call, a transfer), the
  // receive loop shows nothing that could end the wait.
  if (!term || m_dlg.m_bRxPause.IsRaised()) return;
  CCommandWatch& watch = term->Display().CommandWatch();
  const bool numeric = m_dlg.m_bNumericResults != 0;
  if (!watch.Awaiting(numeric)) return;
  const std::shared_ptr<void> input = HoldUserInput();
  // Between the slices the queued events are handled (painting, the panes'
  // text, a close), timers not: a loop's next step waits for the exchange.
  watch.Wait(numeric, [this] { return ExchangeMayStart() && !Closing() && IsConnected(); });
}

bool CSessionHost::RunActive() { return m_dlg.m_pCustomDlg && m_dlg.m_pCustomDlg->SequenceBusy(); }

void CSessionHost::Notify(const std::string& text) { NotifyTitled(kAppTitle, text); }

void CSessionHost::NotifyUtf8(const std::string& text) {
  if (ITerminalPrompt* p = m_dlg.Services().terminalPrompt) {
    p->Message(text);
    return;
  }
  ShowPlainBox(BoxParent(m_dlg), QMessageBox::NoIcon, QString::fromStdString(kAppTitle), QString::fromStdString(text));
}

bool CSessionHost::AskYesNo(const std::string& text) { return AskYesNoTitled(kAppTitle, text); }

void CSessionHost::NotifyTitled(const std::string& title, const std::string& text) {
  // Tests hand in a prompt that records instead of showing.
  if (ITerminalPrompt* p = m_dlg.Services().terminalPrompt) {
    p->Message(text);
    return;
  }
  ShowPlainBox(BoxParent(m_dlg), QMessageBox::NoIcon, QString::fromStdString(title),
               QString::fromLatin1(text.c_str()));
}

bool CSessionHost::AskYesNoTitled(const std::string& title, const std::string& text) {
  if (ITerminalPrompt* p = m_dlg.Services().terminalPrompt) return p->AskYesNo(text);
  // The application's own questions carry the question icon; titled ones
  // (the application launch) none.
  const QMessageBox::Icon icon = title == kAppTitle ? QMessageBox::Question : QMessageBox::NoIcon;
  return ShowPlainBox(BoxParent(m_dlg), icon, QString::fromStdString(title), QString::fromLatin1(text.c_str()),
                      QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

SavedStorages CSessionHost::StoragesToRestore() {
  return {m_dlg.m_strSavedPbStorage, m_dlg.m_strSavedMsgStorage, m_dlg.m_bStoragesRecorded};
}

void CSessionHost::SetStoragesToRestore(const SavedStorages& storages) {
  m_dlg.m_strSavedPbStorage = storages.phonebook;
  m_dlg.m_strSavedMsgStorage = storages.messages;
  m_dlg.m_bStoragesRecorded = storages.recorded;
}

void CSessionHost::DisconnectForHandOver() { m_dlg.DisconnectForHandOver(); }

RadioState CSessionHost::Radio() {
  RadioState r;
  r.operatorName = m_dlg.m_szOperator;
  r.technology = m_dlg.m_szTechnology;
  r.accessTech = m_dlg.m_szAccessTech;
  r.accessTechValue = m_dlg.m_nAccessTech;
  r.cregStat = m_dlg.m_szCregStat;
  r.cregStatValue = m_dlg.m_nCregStat;
  r.networkName = m_dlg.m_szNetworkName;
  r.servingCell = m_dlg.m_szServingCell;
  r.operatorList = m_dlg.m_szOperatorList;
  r.copnCache = m_dlg.m_copnCache;
  return r;
}

void CSessionHost::SetRadio(const RadioState& r) {
  m_dlg.m_szOperator = r.operatorName;
  m_dlg.m_szTechnology = r.technology;
  m_dlg.m_szAccessTech = r.accessTech;
  m_dlg.m_nAccessTech = r.accessTechValue;
  m_dlg.m_szCregStat = r.cregStat;
  m_dlg.m_nCregStat = r.cregStatValue;
  m_dlg.m_szNetworkName = r.networkName;
  m_dlg.m_szServingCell = r.servingCell;
  m_dlg.m_szOperatorList = r.operatorList;
  m_dlg.m_copnCache = r.copnCache;
}

void CSessionHost::SetMainWindowsEnabled(bool enabled) {
  if (!enabled) {
    if (m_dlg.m_pCustomDlg) m_dlg.m_pCustomDlg->setEnabled(false);
    m_dlg.setEnabled(false);
    return;
  }
  m_dlg.setEnabled(true);
  if (m_dlg.m_pCustomDlg) m_dlg.m_pCustomDlg->setEnabled(true);
}

bool CSessionHost::Closing() { return m_dlg.IsClosing(); }

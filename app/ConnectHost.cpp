#include "ConnectHost.h"

#include <QApplication>
#include <QToolButton>

#include <algorithm>
#include <cstring>

#include "AtChannelLink.h"
#include "CustomDlg.h"
#include "FeatureHost.h"
#include "FtdiApi.h"
#include "InputHold.h"
#include "MMStatusBar.h"
#include "QuillonDlg.h"
#include "TerminalTools.h"
#include "TransparentControls.h"

namespace {

template <size_t N>
void CopyMember(char (&dst)[N], const std::string& text) {
  std::memset(dst, 0, N);
  std::memcpy(dst, text.data(), std::min(text.size(), N - 1));
}

QString Latin1(const std::string& bytes) {
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

struct IdentityStatics {
  CTransparentCStatic* label;
  CTransparentCStatic* value;
};

IdentityStatics Statics(CQuillonDlg& dlg, IdentityField f) {
  switch (f) {
    case IdentityField::First: return {dlg.m_staticImeiLabel, dlg.m_staticImei};
    case IdentityField::Manufacturer:
      return {dlg.m_staticManufacturerLabel, dlg.m_staticManufacturer};
    case IdentityField::Model: return {dlg.m_staticModelLabel, dlg.m_staticModel};
    case IdentityField::Firmware: return {dlg.m_staticFwReleaseLabel, dlg.m_staticFwRelease};
  }
  return {nullptr, nullptr};
}

void BeginWait(bool& busy) {
  if (busy) return;
  busy = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
}

void EndWait(bool& busy) {
  if (!busy) return;
  busy = false;
  QApplication::restoreOverrideCursor();
}

}  // namespace

// ---- terminal ------------------------------------------------------------------

void CTerminalEcho::ShowReceivedData(std::string_view bytes) {
  if (m_dlg.m_pCustomDlg) m_dlg.m_pCustomDlg->ShowReceivedData(bytes);
}

// ---- Connect -------------------------------------------------------------------

IEchoSink* CConnectHost::Terminal() { return m_dlg.m_pCustomDlg ? &m_echo : nullptr; }

void CConnectHost::ShowMessage(const std::string& text) { m_dlg.ShowConnectMessage(text); }

void CConnectHost::SetLineWaitAbort(bool raised) {
  if (raised)
    m_lineCycle.AbortLineWait();
  else
    m_lineCycle.wait.ClearAbort();
}

void CConnectHost::EnterBusy() {
  BeginWait(m_busy);
  m_dlg.m_btnConnect->setEnabled(false);
  if (m_dlg.m_pCustomDlg)
    m_dlg.m_pCustomDlg->SetConnectBarState(false, m_dlg.m_btnDisconnect->isEnabled());
}

void CConnectHost::LeaveFailed() {
  m_dlg.m_btnConnect->setEnabled(true);
  if (m_dlg.m_pCustomDlg)
    m_dlg.m_pCustomDlg->SetConnectBarState(true, m_dlg.m_btnDisconnect->isEnabled());
  EndWait(m_busy);
}

std::shared_ptr<IAtLink> CConnectHost::OpenChannel(const CChnlConfig& cfg,
                                                   std::string& deviceError) {
  std::shared_ptr<AtChannelLink> link = OpenAtChannel(cfg, deviceError);
  m_dlg.SetChannel(link->Channel());
  m_link = link;
  return link;
}

void CConnectHost::DropChannel() {
  m_dlg.SetChannel(nullptr);
  m_link.reset();
}

void CConnectHost::ShowIdentity(IdentityField field, const std::string& label,
                                const std::string& value) {
  IdentityStatics s = Statics(m_dlg, field);
  if (!s.label) return;
  s.label->setEnabled(true);
  s.label->setText(QString::fromLatin1(label.c_str()));
  m_dlg.SetInfoValue(s.value, Latin1(value));
}

void CConnectHost::EnterConnected() {
  m_dlg.m_bConnected.store(true);
  m_dlg.m_btnConnect->setEnabled(false);
  m_dlg.m_btnDisconnect->setEnabled(true);
  if (CCustomDlg* term = m_dlg.m_pCustomDlg) {
    term->SetConnectBarState(false, true);
    term->SetExecuteEnabled(true);
    term->SetStatusPaneText(CCustomDlg::kPanePort, Latin1(m_dlg.m_strComPort));
    term->SetStatusPaneText(CCustomDlg::kPaneSpeed, Latin1(m_dlg.m_strComSpeed));
    term->ShowLogState();  // no longer an earlier connection's lost port
    term->UpdateLineLamps();
  }
  EndWait(m_busy);
}

bool CConnectHost::Closing() { return m_dlg.IsClosing(); }

// ---- Disconnect ----------------------------------------------------------------

void CDisconnectHost::RaiseLineWaitAbort() { m_lineCycle.AbortLineWait(); }

void CDisconnectHost::EnterBusy() {
  BeginWait(m_busy);
  m_dlg.m_btnDisconnect->setEnabled(false);
  if (m_dlg.m_pCustomDlg)
    m_dlg.m_pCustomDlg->SetConnectBarState(m_dlg.m_btnConnect->isEnabled(), false);
}

void CDisconnectHost::EndChannelUsers() {
  // A sequence or loop of the terminal ends at once (its steps run on this
  // thread, so none is under way); a running call is hung up and its worker
  // joined; a running transfer is stopped and joined. The receive loop is
  // stopped next.
  if (m_dlg.m_pCustomDlg) m_dlg.m_pCustomDlg->StopLooping();
  if (m_dlg.m_featureHost) m_dlg.m_featureHost->EndCalls();
  if (m_dlg.m_terminalTools) m_dlg.m_terminalTools->EndTransfer();
}

void CDisconnectHost::DropChannel() {
  m_dlg.SetChannel(nullptr);
  m_link.reset();
}

void CDisconnectHost::EnterDisconnected() {
  m_dlg.m_bConnected.store(false);
  m_dlg.m_btnDisconnect->setEnabled(false);
  m_dlg.m_btnConnect->setEnabled(true);
  for (IdentityField f : {IdentityField::First, IdentityField::Manufacturer, IdentityField::Model,
                          IdentityField::Firmware}) {
    IdentityStatics s = Statics(m_dlg, f);
    if (!s.label) continue;
    s.label->setEnabled(false);
    s.label->setText(QString::fromLatin1(RestingLabel(f)));
    m_dlg.SetInfoValue(s.value, QString());
  }
  if (CCustomDlg* term = m_dlg.m_pCustomDlg) {
    term->SetExecuteEnabled(false);
    term->SetConnectBarState(true, false);
    term->UpdateLineLamps();
  }
  EndWait(m_busy);
}

// ---- the main dialog's side ----------------------------------------------------

CConnection::CConnection(CQuillonDlg& dlg)
    : echo(dlg),
      // The terminal's lamp update notes the CTS drop; the receive loop asks
      // for it on its own thread (the flag is an atomic).
      lineCycle(dlg.m_rxFlags.dtrLowHighAfterReboot, nullptr,
                [&dlg] { return dlg.m_pCustomDlg && dlg.m_pCustomDlg->CtsDropSeen(); }),
      connectHost(dlg, echo, lineCycle, link),
      disconnectHost(dlg, lineCycle, link),
      portLoss(dlg) {}

void CPortLossRelay::PortLost() {
  // Dropped by Qt when the window is gone before it runs.
  QMetaObject::invokeMethod(&m_dlg, [d = &m_dlg] { d->OnPortLost(); }, Qt::QueuedConnection);
}

CConnection& CQuillonDlg::Connection() {
  if (!m_connection) m_connection = std::make_shared<CConnection>(*this);
  return *m_connection;
}

bool CQuillonDlg::PinAutoEntryInForce() const {
  return m_bAutoEnterPIN != 0 && !(m_connection && m_connection->state.pinAutoEntryOff);
}

void CQuillonDlg::RearmPinAutoEntry() {
  if (m_connection) m_connection->state.pinAutoEntryOff = false;
}

void CQuillonDlg::PinApplied() {
  ISecretStore* secrets = m_services.secrets;
  if (secrets && !secrets->IsPersistent() && !m_strPin.empty())
    secrets->Store(kPinSecretName, m_strPin);
}

void CQuillonDlg::ShowConnectMessage(const std::string& text) {
  if (m_services.prompt) m_services.prompt->Warn(text);
}

void CQuillonDlg::OnConnect() {
  if (!m_pRxThread || m_closing) return;  // the window is closing
  // Clicks made while the module is identified are dropped, not run after.
  UserInputHold hold;
  CConnection& c = Connection();
  ConnectSettings s;
  s.comPort = m_strComPort;
  s.comSpeed = m_strComSpeed;
  s.comParity = m_nComParity;
  s.comDataBits = m_nComDataBits;
  s.comStopBits = m_nComStopBits;
  s.comFlowControl = m_nComFlowControl;
  s.ftdiDevice = m_nFtdiDevice;
  s.sendInitialATCommands = m_bSendInitialATCommands;
  s.autoEnterPin = m_bAutoEnterPIN != 0;
  s.pin = m_strPin;

  ConnectState& st = c.state;
  const bool wasConnected = m_bConnected.load();
  st.connected = wasConnected;
  st.manufacturer = m_strManufacturer;
  st.tarvexModule = m_bTarvexModule != 0;
  st.ftdiDescription = m_strFtdiDescription;

  ConnectContext ctx{c.connectHost, m_rxFlags, *m_pRxThread, &c.lineCycle, &FtdiEnum(),
                     &c.portLoss};
  const bool open = RunConnect(ctx, s, st);
  m_strFtdiDescription = st.ftdiDescription;
  if (!open || wasConnected) return;

  m_bEchoError = st.echoError;
  m_bNumericResults = st.numericResults;
  m_bBluetoothModule = st.ident.bluetooth;
  m_bWifiModule = st.ident.wifi;
  m_strManufacturer = st.manufacturer;
  m_bTarvexModule = st.tarvexModule;
  CopyMember(m_szImei, st.ident.imei);
  CopyMember(m_szImsi, st.ident.imsi);
  CopyMember(m_szMccMnc, st.ident.mccMnc);
  CopyMember(m_szIccid, st.ident.iccid);
  CopyMember(m_szBandList, st.ident.bandList);
  CopyMember(m_szBand, st.ident.band);
  CopyMember(m_szFwRelease, st.ident.fwRelease);
  // Another module may hold another operator-name table.
  m_copnCache.clear();
  // ... and other storages: this connection records its own before it
  // changes them.
  m_strSavedPbStorage.clear();
  m_strSavedMsgStorage.clear();
  m_bStoragesRecorded = false;
  emit ConnectionStateChanged(true);
}

void CQuillonDlg::OnPortLost() {
  if (!m_pRxThread || m_closing || !m_connection || !m_bConnected.load()) return;
  // The word may be from a connection that has ended since: ask the one
  // that is open now.
  std::string reason;
  const std::shared_ptr<IAtLink> link = m_connection->link;
  if (!link || !link->PortLost(&reason)) return;
  const std::string what = "The port " + m_strComPort + " was closed: " + reason;
  if (CCustomDlg* term = m_pCustomDlg) {
    term->Display().Post({{PaneId::Text, PieceStyle::Notice, "\r\n*** " + what + "\r\n"}});
    term->ShowPortClosed(Latin1("*** " + what));
  }
  // As the user would: the storages are not restored (the channel is
  // closed), and Connect is free for when the module is back. The button's
  // own state says whether a Disconnect may run (none is under way); a
  // window that disabled the main window (the network analyzer) must not
  // keep the program on a dead port.
  if (m_btnDisconnect->isEnabledTo(this))
    RunDisconnectGivingBack(SavedStorages{m_strSavedPbStorage, m_strSavedMsgStorage}, true);
  // Not waited for: the user may be closing the program at this very
  // moment, and a modal box would swallow that close.
  if (m_services.prompt)
    m_services.prompt->WarnWithoutWaiting(what +
                                          ".\nThe module was unplugged or its port closed at the other "
                                          "end. Connect again once it is back.");
}

void CQuillonDlg::OnDisconnect() {
  RunDisconnectGivingBack(SavedStorages{m_strSavedPbStorage, m_strSavedMsgStorage});
}

void CQuillonDlg::DisconnectForHandOver() { RunDisconnectGivingBack(SavedStorages{}); }

void CQuillonDlg::RunDisconnectGivingBack(const SavedStorages& saved, bool portGone) {
  if (!m_pRxThread || m_closing) return;  // the window is closing
  UserInputHold hold;  // as for Connect
  CConnection& c = Connection();
  c.state.connected = m_bConnected.load();
  DisconnectContext ctx{c.disconnectHost, *m_pRxThread, m_pDisconnectClock};
  ctx.portGone = portGone;
  DisconnectResult r = RunDisconnect(ctx, c.state, c.link, saved);
  if (r.ran) emit ConnectionStateChanged(false);
}

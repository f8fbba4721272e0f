#include "CSettingsDlg.h"

#include <QApplication>
#include <algorithm>
#include <QCloseEvent>
#include <QFileInfo>
#include <QBoxLayout>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include "CPIN_APNSettingsDlg.h"
#include "CPortSettingsDlg.h"
#include "SettingsHost.h"
#include "SettingsRules.h"

namespace {

class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

CSettingsDlg::CSettingsDlg(ISettingsHost& host, QWidget* parent)
    : QDialog(parent), m_host(host) {
  setWindowTitle(QStringLiteral("Settings"));
  setModal(false);

  QFont buttonFont(QStringLiteral("Arial"));
  buttonFont.setPixelSize(14);
  buttonFont.setBold(true);
  auto makeButton = [&](const QString& text) {
    auto* b = new QPushButton(text, this);
    b->setFont(buttonFont);
    b->setAutoDefault(false);
    // Some air around the caption; at least the original's 80 pixels.
    b->setMinimumWidth(std::max(80, b->sizeHint().width() + 12));
    return b;
  };
  m_btnConnect = makeButton(QStringLiteral("Connect"));
  m_btnDisconnect = makeButton(QStringLiteral("Disconnect"));
  m_btnOk = makeButton(QStringLiteral("OK"));
  m_btnCancel = makeButton(QStringLiteral("Cancel"));

  const bool connected = m_host.IsConnected();
  m_btnConnect->setEnabled(!connected);
  m_btnDisconnect->setEnabled(connected);

  m_wndTabs = new QTabWidget(this);
  m_portPage = new CPortSettingsDlg(m_host);
  m_pinApnPage = new CPIN_APNSettingsDlg();
  m_wndTabs->addTab(m_portPage, QStringLiteral("Port Settings"));
  m_wndTabs->addTab(m_pinApnPage, QStringLiteral("Settings"));
  m_pinApnPage->SetOwner(this);

  // The tabs on the left; Connect and Disconnect at the top of the button
  // column (level with the pages), OK and Cancel at its foot.
  auto* buttons = new QVBoxLayout;
  buttons->setSpacing(10);
  buttons->addSpacing(m_wndTabs->tabBar()->sizeHint().height());
  buttons->addWidget(m_btnConnect);
  buttons->addWidget(m_btnDisconnect);
  buttons->addStretch(1);
  buttons->addWidget(m_btnOk);
  buttons->addWidget(m_btnCancel);
  auto* root = new QHBoxLayout(this);
  root->setContentsMargins(10, 10, 10, 10);
  root->setSpacing(10);
  root->addWidget(m_wndTabs, 1);
  root->addLayout(buttons);
  // A fixed size that holds both pages at the desktop's font, and no less
  // than the original's 400 x 400.
  setFixedSize(root->sizeHint().expandedTo(QSize(kSettingsMinWidth, kSettingsMinHeight)));

  // A stored delay outside 1..180 is corrected as soon as the window exists.
  SettingsValues& v = m_host.Settings();
  m_pinApnPage->SetTimerValue(v.m_nTimerSeq);
  v.m_nTimerSeq = m_pinApnPage->TimerValue();
  m_host.SettingsChanged();

  m_connectTimer.setSingleShot(true);
  m_connectTimer.setInterval(kRelayDelayMs);
  m_disconnectTimer.setSingleShot(true);
  m_disconnectTimer.setInterval(kRelayDelayMs);
  connect(&m_connectTimer, &QTimer::timeout, this, [this] { ConnectFromTimer(); });
  connect(&m_disconnectTimer, &QTimer::timeout, this, [this] { DisconnectFromTimer(); });
  connect(m_btnConnect, &QPushButton::clicked, this, [this] { m_connectTimer.start(); });
  connect(m_btnDisconnect, &QPushButton::clicked, this, [this] { m_disconnectTimer.start(); });
  connect(m_btnOk, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(m_btnCancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

void CSettingsDlg::PrepareForShow(bool justCreated) {
  SettingsValues& v = m_host.Settings();
  CPortSettingsDlg& port = *m_portPage;

  if (!v.m_strComPort.isEmpty()) {
    const SavedPortSelection s = SelectSavedPort(
        port.PortEntries(), v.m_strComPort,
        !IsSpiBridgePort(v.m_strComPort) && QFileInfo::exists(v.m_strComPort));
    port.m_cbPort->setCurrentIndex(s.index);
    if (s.keepTyped) port.m_cbPort->setEditText(v.m_strComPort);
    if (s.message) m_host.ShowMessage(*s.message, true);
    if (s.replacedPort) {
      v.m_strComPort = *s.replacedPort;
      m_host.SettingsChanged();
      m_host.SetStatusPane(1, v.m_strComPort);
    }
    // Later openings leave the SPI list as the user last saw it.
    if (justCreated) {
      if (IsSpiBridgePort(v.m_strComPort)) port.SetSpiControlsEnabled(true);
      port.FillSpiDevices();
    }
  }
  if (!v.m_strComSpeed.isEmpty()) {
    const SavedSpeedSelection s = SelectSavedSpeed(SpeedListEntries(), v.m_strComSpeed);
    port.m_cbSpeed->setCurrentIndex(s.index);
    if (s.replacedSpeed) {
      v.m_strComSpeed = *s.replacedSpeed;
      m_host.SettingsChanged();
      m_host.SetStatusPane(2, v.m_strComSpeed);
    }
  }

  const PageValues p = PagesFromSettings(v);
  port.SetLineValues(p);
  m_pinApnPage->SetValues(p);
  SetConnectionState(m_host.IsConnected());
}

void CSettingsDlg::SetConnectionState(bool connected) {
  m_btnConnect->setEnabled(!connected);
  m_btnDisconnect->setEnabled(connected);
  // OK stays usable: while connected it applies the APN and own number.
  m_portPage->SetPortControlsEnabled(!connected);
  m_pinApnPage->SetConnected(connected);
  // A Connect may just have switched the automatic PIN entry off.
  m_pinApnPage->ShowPinAutoEntryOff(m_host.PinAutoEntryOffForRun());
}

void CSettingsDlg::ApplySettings(bool close) {
  PageValues p;
  m_portPage->ReadValues(p);
  m_pinApnPage->ReadValues(p);
  if (close) {
    hide();
    Closed();
  }
  SettingsValues& v = m_host.Settings();
  // While connected the port page and the PIN belong to the open connection.
  const ApplyResult r =
      m_host.IsConnected() ? ApplyConnectedPageValues(p, v) : ApplyPageValues(p, v);
  m_host.SettingsChanged();
  if (r.portChanged) m_host.SetStatusPane(1, v.m_strComPort);
  if (r.speedChanged) m_host.SetStatusPane(2, v.m_strComSpeed);
}

void CSettingsDlg::OnOK() { ApplySettings(true); }

void CSettingsDlg::OnCancel() {
  hide();
  Closed();
}

void CSettingsDlg::reject() { OnCancel(); }

void CSettingsDlg::closeEvent(QCloseEvent* e) {
  e->accept();
  Closed();
}

void CSettingsDlg::Closed() { m_host.SettingsClosed(); }

void CSettingsDlg::ConnectFromTimer() {
  if (!m_host.IsConnectEnabled()) {
    m_host.ShowMessage(QStringLiteral("Connect button not enabled"), false);
    m_btnConnect->setEnabled(false);
    return;
  }
  WaitCursor wait;
  ApplySettings(false);
  m_host.Connect();
}

void CSettingsDlg::DisconnectFromTimer() {
  if (!m_host.IsDisconnectEnabled()) {
    m_host.ShowMessage(QStringLiteral("Disconnect button not enabled"), false);
    m_btnDisconnect->setEnabled(false);
    return;
  }
  WaitCursor wait;
  m_host.Disconnect();
}

#include "QuillonDlg.h"

#include <QAction>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QToolButton>

#include "AboutDlg.h"
#include "AtChannel.h"
#include "AtChannelLink.h"
#include "CustomDlg.h"
#include "DeviceWatcher.h"
#include "FeatureHost.h"
#include "Folders.h"
#include "ImageButton.h"
#include "InputHold.h"
#include "Resources.h"
#include "SessionHost.h"
#include "TerminalTools.h"
#include "TerminalHost.h"
#include "TransparentControls.h"
#include "ZarelNetworkAnalyzer.h"

CQuillonDlg::CQuillonDlg(const QuillonServices& services, QWidget* parent)
    : QDialog(parent), m_services(services) {
  SetProgramEnding(false);
  // Every exchange of this window's run first lets a queued close through.
  SetExchangeGate(&ExchangeMayStart);
  InitQuillonResources();
  setObjectName("CQuillonDlg");
  setWindowTitle("Quillon");
  setWindowIcon(QIcon(ArtPixmap("quillon", QSize(64, 64))));
  // A plain top-level window with a close box and minimise, no help button.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

  m_bmpBackground = ArtPixmap("background", QSize(400, 400));
  m_sizeBackground = m_bmpBackground.deviceIndependentSize().toSize();
  setFixedSize(m_sizeBackground);

  m_fontInfoLabel = font();
  m_fontInfoLabel.setWeight(QFont::Bold);    // 700
  m_fontInfoValue = font();
  m_fontInfoValue.setWeight(QFont::Black);   // 900

  m_actAbout = new QAction("&About 'Quillon'", this);
  m_actAbout->setObjectName("actAbout");
  m_actAbout->setShortcut(QKeySequence(Qt::Key_F1));
  m_actAbout->setShortcutContext(Qt::WindowShortcut);
  connect(m_actAbout, &QAction::triggered, this, &CQuillonDlg::ShowAbout);
  addAction(m_actAbout);
  setContextMenuPolicy(Qt::ActionsContextMenu);

  LayOut();
  // The receive thread idles until Connect posts it a start block.
  m_pRxThread = std::make_unique<CThreadEx1>(m_rxFlags);
}

CQuillonDlg::~CQuillonDlg() {
  StopThreads();
  // The tools use the terminal and the session; they go first.
  m_terminalTools.reset();
  // The terminal's host goes with this window; the terminal must go first.
  delete m_pCustomDlg;
  m_pCustomDlg = nullptr;
  // The end this window announced is over with it.
  SetProgramEnding(false);
  SetExchangeGate(nullptr);
}

std::shared_ptr<CAtChannel> CQuillonDlg::ChannelForAnyThread() const {
  return std::atomic_load(&m_pChannel);
}

void CQuillonDlg::SetChannel(std::shared_ptr<CAtChannel> channel) {
  std::atomic_store(&m_pChannel, std::move(channel));
}

QString CQuillonDlg::DataFolderPath() const {
  return m_services.dataFolder.isEmpty() ? DataFolder() : m_services.dataFolder;
}

ISession& CQuillonDlg::Session() {
  if (!m_sessionHost) m_sessionHost = std::make_unique<CSessionHost>(*this);
  return *m_sessionHost;
}

void CQuillonDlg::CreateTerminal() {
  // Hidden until its button is pressed; it lives for the whole run.
  m_terminalHost = std::make_unique<CTerminalHost>(*this);
  m_pCustomDlg = new CCustomDlg(*m_terminalHost, m_services.terminalPrompt, nullptr, nullptr, this);
  m_pCustomDlg->hide();
  CTerminalTools::Services tools;
  tools.ui = m_services.toolsUi;
  tools.launcher = m_services.flashLauncher;
  tools.openAnalyzer = [this](QWidget* owner) -> QWidget* { return OpenNetworkAnalyzer(Session(), owner); };
  m_terminalTools = std::make_unique<CTerminalTools>(*m_pCustomDlg, Session(), tools);
}

QToolButton* CQuillonDlg::MakeButton(const char* objectName, const QString& tooltip,
                                     const char* image, QRect geometry) {
  // Only the picture is drawn: a hovered round button shows no square panel.
  auto* b = new CImageButton(this);
  b->setObjectName(objectName);
  b->setToolTip(tooltip);
  b->setText(QString());
  b->setGeometry(geometry);
  b->setFocusPolicy(Qt::TabFocus);
  if (image) {
    // Normal picture, a lit one while hovered; Qt derives the greyed one.
    QIcon icon;
    const QSize size = geometry.size();
    icon.addPixmap(ArtPixmap(image, size), QIcon::Normal);
    icon.addPixmap(ArtPixmap(QString(image) + "_hot", size), QIcon::Active);
    b->setIcon(icon);
    b->setIconSize(size - QSize(4, 4));
  }
  return b;
}

CTransparentCStatic* CQuillonDlg::MakeStatic(const char* objectName, const QString& text,
                                             bool label, QRect geometry) {
  auto* s = new CTransparentCStatic(text, this);
  s->setObjectName(objectName);
  s->setFont(label ? m_fontInfoLabel : m_fontInfoValue);
  s->setGeometry(geometry);
  if (label) s->setEnabled(false);  // rests disabled while no connection is open
  return s;
}

void CQuillonDlg::LayOut() {
  const int W = m_sizeBackground.width();
  const int H = m_sizeBackground.height();
  m_btnSms = MakeButton("m_btnSms", "SMS Messaging", "btn_sms", {10, 10, 120, 120});
  m_btnPhonebook = MakeButton("m_btnPhonebook", "SIM phonebook", "btn_phonebook",
                              {W - 130, 10, 120, 120});
  m_btnCalls = MakeButton("m_btnCalls", "Calls", "btn_calls", {10, H - 130, 120, 120});
  m_btnAtTerminal = MakeButton("m_btnAtTerminal", "AT Terminal", "btn_terminal",
                               {W - 130, H - 130, 120, 120});
  m_btnExit = MakeButton("m_btnExit", "Exit", nullptr, {W / 2 - 52, H - 122, 104, 104});
  m_btnSettings = MakeButton("m_btnSettings", "Settings", "btn_settings",
                             {W / 2 - 52, 18, 104, 104});
  m_btnConnect = MakeButton("m_btnConnect", "Connect", "btn_connect", {18, H / 2 - 52, 104, 104});
  m_btnDisconnect = MakeButton("m_btnDisconnect", "Disconnect", "btn_disconnect",
                               {W - 122, H / 2 - 52, 104, 104});
  m_btnTermLog = MakeButton("m_btnTermLog", QString(), nullptr, {0, 0, 1, 1});
  m_btn1011 = MakeButton("m_btn1011", QString(), nullptr, {0, 0, 1, 1});
  m_btnConsume = MakeButton("m_btnConsume", "IoT Connectivity", "btn_iot",
                            {W / 2 - 52, H - 122, 104, 104});
  m_btnDisconnect->setEnabled(false);
  for (QToolButton* hidden : {m_btnExit, m_btnTermLog, m_btn1011}) hidden->hide();

  m_staticImeiLabel = MakeStatic("m_staticImeiLabel", "IMEI:", true, {140, H / 2 - 60, 110, 15});
  m_staticImei = MakeStatic("m_staticImei", "", false, {W / 2 - 42, H / 2 - 45, 110, 15});
  m_staticManufacturerLabel =
      MakeStatic("m_staticManufacturerLabel", "Manufacturer:", true, {140, H / 2 - 30, 110, 15});
  m_staticManufacturer =
      MakeStatic("m_staticManufacturer", "", false, {W / 2 - 42, H / 2 - 15, 110, 15});
  m_staticModelLabel = MakeStatic("m_staticModelLabel", "Model:", true, {140, H / 2, 110, 15});
  m_staticModel = MakeStatic("m_staticModel", "", false, {W / 2 - 42, H / 2 + 15, 110, 15});
  m_staticFwReleaseLabel =
      MakeStatic("m_staticFwReleaseLabel", "Fw Release:", true, {140, H / 2 + 30, 110, 15});
  m_staticFwRelease =
      MakeStatic("m_staticFwRelease", "", false, {W / 2 - 42, H / 2 + 45, 110, 15});

  connect(m_btnSms, &QToolButton::clicked, this, &CQuillonDlg::OnSms);
  connect(m_btnSettings, &QToolButton::clicked, this, &CQuillonDlg::OnConnectionProperties);
  connect(m_btnPhonebook, &QToolButton::clicked, this, &CQuillonDlg::OnPhonebook);
  connect(m_btnCalls, &QToolButton::clicked, this, &CQuillonDlg::OnCalls);
  connect(m_btnAtTerminal, &QToolButton::clicked, this, &CQuillonDlg::OnAtTerminal);
  connect(m_btnConnect, &QToolButton::clicked, this, &CQuillonDlg::OnConnect);
  connect(m_btnDisconnect, &QToolButton::clicked, this, &CQuillonDlg::OnDisconnect);
  connect(m_btnConsume, &QToolButton::clicked, this, &CQuillonDlg::OnConsume);
}

void CQuillonDlg::OnInitDialog() {
  CleanFlashLeftovers(m_services.tempFolder);

  m_nFtdiDevice = 2;
  showNormal();

  // A failed load has shown its message; the window goes on with the defaults.
  const bool loaded =
      m_services.settings && m_services.secrets && m_services.prompt &&
      LoadSettings(*m_services.settings, *m_services.secrets, *m_services.prompt, Settings());
  m_bTimeStampIn = m_bTimeInMainTab;
  m_bTimeStampOut = m_bTimeInMainTabOUT;
  m_rxFlags.dtrLowHighAfterReboot.store(m_bDTRLowHighAfterReboot != 0);
  CreateTerminal();
  m_pCustomDlg->ApplyHostSettings();
  if (loaded) {
    // The saved port and speed, before the first Connect.
    m_pCustomDlg->SetStatusPaneText(CCustomDlg::kPanePort, QString::fromStdString(m_strComPort));
    m_pCustomDlg->SetStatusPaneText(CCustomDlg::kPaneSpeed, QString::fromStdString(m_strComSpeed));
  }
  InitFeatureWindows();

  m_bTarvexModule = 0;
  m_bBluetoothModule = 0;
  m_bWifiModule = 0;
  m_strSavedMsgStorage.clear();
  m_strSavedPbStorage.clear();

  if (m_services.watchDevices) {
    m_deviceWatcher = new CDeviceWatcher(this, m_services.deviceEventSource);
    QString error;
    if (!m_deviceWatcher->Start(&error) && m_services.prompt)
      m_services.prompt->Warn("Can't register device notification: " + error.toStdString());
  }
}

void CQuillonDlg::SetInfoValue(CTransparentCStatic* value, const QString& text) {
  QFont f = m_fontInfoValue;
  while (f.pointSizeF() > 6 && QFontMetrics(f).horizontalAdvance(text) > value->width())
    f.setPointSizeF(f.pointSizeF() - 0.5);
  value->setFont(f);
  value->setText(text);
}

bool CQuillonDlg::SaveSettings() {
  if (!m_services.settings || !m_services.secrets || !m_services.prompt) return false;
  return ::SaveSettings(*m_services.settings, *m_services.secrets, *m_services.prompt,
                        Settings());
}

void CQuillonDlg::ShowAbout() {
  CAboutDlg about(this);
  about.exec();
}

void CQuillonDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawPixmap(0, 0, m_bmpBackground);
}

void CQuillonDlg::keyPressEvent(QKeyEvent* event) {
  // Esc would end the program without saving the settings.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void CQuillonDlg::reject() {
  // Only the close box ends the window, and it saves first.
  if (m_closing) QDialog::reject();
}

void CQuillonDlg::closeEvent(QCloseEvent* event) {
  if (!m_closing) {
    m_closing = true;
    // A running sequence or loop sends nothing more.
    if (m_pCustomDlg) m_pCustomDlg->StopLooping();
    // A failed save has shown its message; the window closes all the same.
    // An open connection is left alone: nothing is sent to the module.
    SaveSettings();
    // A close the window system delivers while a window waits for the
    // module (handled when its exchange returns, or before its box opens)
    // runs inside that window's action, which may still hold the AT lock.
    StopThreads(!UserInputHold::Active());
    // What that action still has to do finds the port closed, and no box
    // opens: the program ends as soon as it is back in its event loop.
    if (const std::shared_ptr<CAtChannel> channel = ChannelForAnyThread()) channel->Shut();
    SetProgramEnding(true);
  }
  event->accept();
  QDialog::reject();
}

void CQuillonDlg::StopThreads(bool joinReceiveThread) {
  // A running call is hung up and a running transfer ends first; then the
  // receive loop and its thread.
  if (m_featureHost) m_featureHost->EndCalls();
  if (m_terminalTools) m_terminalTools->EndTransfer();
  // Ends a running receive loop and joins the thread; nothing is sent.
  if (m_pRxThread) {
    m_pRxThread->Stop();
    if (joinReceiveThread) m_pRxThread.reset();
  }
  m_bRxStop.store(true);
  delete m_deviceWatcher;
  m_deviceWatcher = nullptr;
}

// The feature buttons are handled in FeatureHost.cpp, Connect and Disconnect in
// ConnectHost.cpp.

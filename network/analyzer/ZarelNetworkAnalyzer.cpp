#include "ZarelNetworkAnalyzer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>

#include <algorithm>

#include "AtChannelLink.h"
#include "InputHold.h"
#include "NW_AN_GeneralInfo.h"
#include "NetworkAnalyzerCelssInformation.h"
#include "PumpingLink.h"
#include "Resources.h"

CZarelNetworkAnalyzer::CZarelNetworkAnalyzer(ISession& session, IClock* sleeper, QWidget* parent)
    : QDialog(parent), m_session(session), m_sleeper(sleeper) {
  setObjectName(QStringLiteral("CZarelNetworkAnalyzer"));
  setWindowTitle(QStringLiteral("Network Analyzer"));
  setWindowIcon(QIcon(ArtPixmap(QStringLiteral("quillon"), QSize(64, 64))));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setAttribute(Qt::WA_DeleteOnClose);

  // The Close button stands beyond the window's right edge: the user closes
  // from the title bar; Enter still presses it.
  m_btnClose = new QPushButton(QStringLiteral("Close"), this);
  m_btnClose->setObjectName(QStringLiteral("m_btnClose"));
  QFont bold(QStringLiteral("Arial"));
  bold.setPixelSize(12);
  bold.setBold(true);
  m_btnClose->setFont(bold);
  m_btnClose->setGeometry(1420, 367, 80, 23);
  m_btnClose->setDefault(true);
  connect(m_btnClose, &QPushButton::clicked, this, &CZarelNetworkAnalyzer::OnBnClickedClose);

  m_tabs = new QTabWidget(this);
  m_tabs->setObjectName(QStringLiteral("m_wndTabs"));
  m_tabs->setStyleSheet(QStringLiteral("QTabBar::tab:selected { font-weight: bold; }"));
  m_cells = new CNetworkAnalyzerCelssInformation(*this, session);
  m_general = new CNW_AN_GeneralInfo(*this, session, [this](IAtLink& link, bool lockHeld) {
    return m_cells->RefreshCells(link, lockHeld);
  });
  m_tabs->addTab(m_general, QStringLiteral("General Information"));
  m_tabs->addTab(m_cells, QStringLiteral("Cells Information"));
  // 690 x 380, wider when this desktop's font needs it for the mode texts.
  const int width = std::max(690, m_general->NeededWidth() + 8);  // the tab pane's frame
  m_tabs->setGeometry(0, 0, width, 380);
  setFixedSize(width, 380);
}

CZarelNetworkAnalyzer::~CZarelNetworkAnalyzer() = default;

bool CZarelNetworkAnalyzer::RunAction(const std::function<void(IAtLink&)>& action) {
  if (m_busy) return false;
  m_busy = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  {
    // Clicks and keys made while the module is asked are dropped; a close
    // request from the window system is handled at once.
    UserInputHold hold;
    // The channel as it is now; the copy keeps it alive for the action.
    // Closing the program ends the action at once, as a channel that went
    // away does (its waits fail at once, and so do its pauses here).
    std::shared_ptr<AtChannelLink> channel;
    CPumpingClock pumping([&] { return m_session.Closing() || (channel && !channel->IsOpen()); });
    channel = std::make_shared<AtChannelLink>(m_session.Channel(), m_sleeper ? m_sleeper : &pumping);
    CPumpingLink link(channel, [this] { return m_session.Closing(); });
    action(link);
  }
  QApplication::restoreOverrideCursor();
  m_busy = false;
  if (m_closeAsked) QTimer::singleShot(0, this, &QWidget::close);
  return true;
}

void CZarelNetworkAnalyzer::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (m_refreshScheduled) return;
  m_refreshScheduled = true;
  // Once the window has painted.
  QTimer::singleShot(250, this, &CZarelNetworkAnalyzer::FirstRefresh);
}

void CZarelNetworkAnalyzer::FirstRefresh() {
  bool retried = false;
  RunAction([this, &retried](IAtLink& link) { retried = m_general->Logic().RefreshWithRetry(link); });
  m_general->UpdateRegistrationColours();
  // A cell table that was not understood at once: open on it.
  if (retried) m_tabs->setCurrentWidget(m_cells);
  m_firstRefreshDone = true;
  emit FirstRefreshFinished();
}

void CZarelNetworkAnalyzer::OnBnClickedClose() { close(); }

void CZarelNetworkAnalyzer::reject() { close(); }

void CZarelNetworkAnalyzer::closeEvent(QCloseEvent* event) {
  if (m_busy) {
    // The action holds the module; the window closes when it is over.
    m_closeAsked = true;
    event->ignore();
    return;
  }
  if (!m_closed) {
    m_closed = true;
    m_session.SetMainWindowsEnabled(true);
  }
  event->accept();
}

CZarelNetworkAnalyzer* OpenNetworkAnalyzer(ISession& session, QWidget* owner, IClock* sleeper) {
  // A window of its own, not a child of the owner: disabling the terminal
  // and the main window must not disable it.
  auto* dlg = new CZarelNetworkAnalyzer(session, sleeper);
  if (owner) {
    QObject::connect(owner, &QObject::destroyed, dlg, [dlg] { delete dlg; });
    QWidget* top = owner->window();
    if (top->isVisible()) {
      // Centred over the owner, framed as the owner is, and whole on the
      // screen's free area even when the owner stands at its edge.
      const QWindow* ownerHandle = top->windowHandle();
      const QMargins frame = ownerHandle ? ownerHandle->frameMargins() : QMargins();
      QRect r(QPoint(), dlg->size().grownBy(frame));
      r.moveCenter(top->frameGeometry().center());
      QScreen* screen = QGuiApplication::screenAt(r.center());
      if (!screen) screen = top->screen();
      if (screen) {
        const QRect area = screen->availableGeometry();
        r.moveLeft(std::max(area.left(), std::min(r.left(), area.right() + 1 - r.width())));
        r.moveTop(std::max(area.top(), std::min(r.top(), area.bottom() + 1 - r.height())));
      }
      dlg->move(r.topLeft());
    }
    dlg->winId();
    if (QWindow* ownerWindow = top->windowHandle()) dlg->windowHandle()->setTransientParent(ownerWindow);
  }
  dlg->show();
  dlg->raise();
  dlg->activateWindow();
  session.SetMainWindowsEnabled(false);
  return dlg;
}

#include "VeltraDlg.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>

#include "AtChannelLink.h"
#include "PlainText.h"
#include "VeltraActions.h"
#include "VeltraGeneralDlg.h"
#include "VeltraRules.h"

namespace {

const char* const kNotConnected = "module not connected";
const char* const kAbsent = "M2M Veltra Consume\nnot present on this module";

}  // namespace

CVeltraDlg::CVeltraDlg(ISession& session, QWidget* parent, IClock* clock) : QDialog(parent) {
  IClock* c = clock ? clock : &SteadyClock::Instance();
  // The main window's channel at each use: nothing kept past Disconnect.
  m_module = std::make_unique<ConsumeModule>(
      session,
      [&session, c]() -> std::shared_ptr<IAtLink> {
        std::shared_ptr<CAtChannel> channel = session.Channel();
        if (!channel) return nullptr;
        return std::make_shared<AtChannelLink>(std::move(channel), c);
      },
      *c);
  // A refused value is said over this window, so the focus comes back here
  // when the box closes (the session's box may open over the main window).
  m_module->SetRefusalNotifier([this](const std::string& text) {
    ShowPlainBox(this, QMessageBox::Warning, windowTitle(), QString::fromStdString(text));
  });

  setWindowTitle(QStringLiteral("IoT Connectivity - Consume"));
  setModal(false);

  m_tabs = new QTabWidget(this);
  m_generalPage = new CVeltraGeneralDlg(this);
  m_rulesPage = new CVeltraTabRuleDlg(this);
  m_actionsPage = new CVeltraTabAction(this);
  m_tabs->addTab(m_generalPage, QStringLiteral("   General  "));
  m_tabs->addTab(m_rulesPage, QStringLiteral("   Rules  "));
  m_tabs->addTab(m_actionsPage, QStringLiteral("   Actions  "));
  m_tabs->tabBar()->installEventFilter(this);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(10, 10, 10, 10);
  root->addWidget(m_tabs);
  // A fixed size that holds every page at the desktop's font, and no less
  // than the original's 590 x 400.
  setFixedSize(root->sizeHint().expandedTo(QSize(kMinWidth, kMinHeight)));
}

CVeltraDlg::~CVeltraDlg() = default;

void CVeltraDlg::Attach() {
  if (!m_module->HasChannel()) {
    m_generalPage->SetNotice(QString::fromLatin1(kNotConnected));
    EnableTabs(false);
    m_generalPage->ShowNotice(true);
    // The notice is on the General page, and the disabled strip leads nowhere else.
    m_tabs->setCurrentWidget(m_generalPage);
    return;
  }
  m_generalPage->SetNotice(QString::fromLatin1(kAbsent));
  const int present = ProbeConsume();
  // A failed probe (-1, -2) enables the tabs too; nothing is read then.
  EnableTabs(present != 0);
  m_generalPage->ShowNotice(present == 0);
  if (present == 0) m_tabs->setCurrentWidget(m_generalPage);
  m_generalPage->ReadAllSettings();
}

int CVeltraDlg::ProbeConsume() { return m_module->Probe(); }

void CVeltraDlg::SetRules(const ConsumeRules& rules) {
  m_rulesPage->m_Rules = rules;
  m_rulesPage->Refresh();
}

void CVeltraDlg::SetActions(const ConsumeActions& actions) {
  m_actionsPage->m_Actions = actions;
  m_actionsPage->Refresh();
}

void CVeltraDlg::ShowEnaConsume(const EnaConsumeValues& v) { m_generalPage->ShowEnaConsume(v); }

void CVeltraDlg::ShowRules(const ConsumeRules& rules) {
  SetRules(rules);
  m_generalPage->ClearGrid();
  m_generalPage->ShowGrid(rules);
}

void CVeltraDlg::ShowActions(const ConsumeActions& actions) { SetActions(actions); }

void CVeltraDlg::SetTcpAllowed(bool allowed) {
  m_actionsPage->m_bTcpAllowed = allowed ? 1 : 0;
  m_actionsPage->EnableTcpControls();
}

void CVeltraDlg::EnableTabs(bool enabled) {
  m_tabs->tabBar()->setEnabled(enabled);
  m_generalPage->SetContentEnabled(enabled);
  m_rulesPage->SetContentEnabled(enabled);
  m_actionsPage->SetContentEnabled(enabled);
}

bool CVeltraDlg::TabsEnabled() const { return m_tabs->tabBar()->isEnabled(); }

bool CVeltraDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_tabs->tabBar() && event->type() == QEvent::MouseButtonPress) {
    auto* e = static_cast<QMouseEvent*>(event);
    if (e->button() == Qt::LeftButton) TabStripPressed(m_tabs->tabBar()->tabAt(e->position().toPoint()));
  }
  return QDialog::eventFilter(watched, event);
}

void CVeltraDlg::TabStripPressed(int index) {
  // Every press re-reads all settings before the strip itself sees it,
  // whether it changes the page or not.
  if (m_module->HasChannel()) {
    EnableTabs(false);
    m_generalPage->ReadAllSettings();
    EnableTabs(true);
  }
  // The page pressed (or, off the tabs, the one shown) starts on its first
  // inner tab.
  const int page = index >= 0 ? index : m_tabs->currentIndex();
  if (page == 1) m_rulesPage->Refresh();
  if (page == 2) m_actionsPage->Refresh();
}

void CVeltraDlg::closeEvent(QCloseEvent* event) {
  event->accept();
  if (onClosed) onClosed();
}

void CVeltraDlg::reject() {
  hide();
  if (onClosed) onClosed();
}

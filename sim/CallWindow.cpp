#include "CallWindow.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPainter>
#include <QPushButton>

#include <mutex>
#include <optional>

#include "MyListCtrl.h"
#include "PhoneNumber.h"
#include "PlainText.h"

static void InitCallResources() { Q_INIT_RESOURCE(sim); }

namespace {

QString FromLatin1(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }

constexpr uint32_t kDialPauseMs = 200;
constexpr uint32_t kDialModeMs = 3000;

}  // namespace

// The worker's reports, handed to the window by queued invocation; the last
// one is also kept, so that a window that waited for the worker takes it at
// once. Detached when the window goes.
class CCallWindow::Reporter final : public ICallReport {
 public:
  Reporter(CCallWindow* window, int callId) : m_window(window), m_callId(callId) {}

  void CallAnswered() override {
    std::lock_guard<std::mutex> lk(m_mu);
    if (!m_window) return;
    CCallWindow* w = m_window;
    const int id = m_callId;
    QMetaObject::invokeMethod(w, [w, id] { w->OnCallAnswered(id); }, Qt::QueuedConnection);
  }
  void CallGoesOn(const CallReport& report) override {
    std::lock_guard<std::mutex> lk(m_mu);
    if (!m_window) return;
    CCallWindow* w = m_window;
    const int id = m_callId;
    QMetaObject::invokeMethod(w, [w, id, report] { w->OnCallGoesOn(id, report); }, Qt::QueuedConnection);
  }
  void CallState(const CallReport& report) override {
    std::lock_guard<std::mutex> lk(m_mu);
    m_final = report;
    if (!m_window) return;
    CCallWindow* w = m_window;
    const int id = m_callId;
    QMetaObject::invokeMethod(w, [w, id, report] { w->OnCallState(id, report); }, Qt::QueuedConnection);
  }
  std::optional<CallReport> Final() {
    std::lock_guard<std::mutex> lk(m_mu);
    return m_final;
  }
  void Detach() {
    std::lock_guard<std::mutex> lk(m_mu);
    m_window = nullptr;
  }

 private:
  std::mutex m_mu;
  CCallWindow* m_window;
  const int m_callId;
  std::optional<CallReport> m_final;
};

CCallWindow::CCallWindow(ISession& session, QWidget* parent)
    : QDialog(parent), m_session(session), m_signals(std::make_shared<CallSignals>()) {
  InitCallResources();
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

  m_wndCaption = new CPlainLabel(this);
  m_wndCaption->setObjectName(QStringLiteral("m_wndCaption"));
  m_wndCaption->setFont(CaptionFont());

  m_list = new CMyListCtrl(this);
  m_list->setObjectName(QStringLiteral("m_list"));
  m_list->EnableMarkSortedColumn(true);

  m_wndReport = new CPlainLabel(this);  // the module's words, as they are
  m_wndReport->setObjectName(QStringLiteral("m_wndReport"));
  QFont reportFont = font();
  reportFont.setBold(true);
  reportFont.setPointSizeF(reportFont.pointSizeF() * 1.5);
  m_wndReport->setFont(reportFont);
  m_wndReport->setMinimumHeight(QFontMetrics(reportFont).height() + 8);
  // A long refusal ("+CME ERROR: no network service") takes a second line.
  m_wndReport->setWordWrap(true);
  m_wndReport->setStyleSheet(QStringLiteral(
      "QLabel { background-color: rgb(214, 228, 247); color: rgb(20, 48, 66);"
      " border: 1px solid #7a96b8; border-radius: 3px; padding: 0 6px; }"));

  m_wndNumber = new QLineEdit(this);
  m_wndNumber->setObjectName(QStringLiteral("m_wndNumber"));
  m_wndNumberCaption = new CPlainLabel(this);
  m_wndNumberCaption->setObjectName(QStringLiteral("m_wndNumberCaption"));
  m_wndNumberCaption->setFont(CaptionFont());

  m_btnGetList = NewButton(QStringLiteral("Get list"), "m_btnGetList");
  m_btnDoCall = NewButton(QStringLiteral("Do call"), "m_btnDoCall");
  m_btnDisconnect = NewButton(QStringLiteral("Disconnect"), "m_btnDisconnect");
  m_btnDisconnect->setEnabled(false);

  connect(m_btnDoCall, &QPushButton::clicked, this, [this] { OnDoCall(); });
  connect(m_btnDisconnect, &QPushButton::clicked, this, [this] { OnDisconnect(); });
  connect(m_list, &QTableWidget::itemSelectionChanged, this, [this] { SetReport(""); });
}

CCallWindow::~CCallWindow() {
  // The main window ended a running call before it went; a worker left
  // reports to nobody and is hung up and joined by its owner.
  if (m_report) m_report->Detach();
  m_signals->HangUp();
  if (m_bCallCursor) QApplication::restoreOverrideCursor();
}

QFont CCallWindow::ButtonFont() const {
  QFont f = font();
  f.setBold(true);
  return f;
}

QFont CCallWindow::CaptionFont() const {
  QFont f = font();
  f.setWeight(QFont::Bold);
  return f;
}

QPushButton* CCallWindow::NewButton(const QString& text, const char* name) {
  auto* b = new QPushButton(text, this);
  b->setObjectName(QString::fromLatin1(name));
  b->setFont(ButtonFont());
  b->setAutoDefault(false);
  b->setMinimumWidth(80);
  return b;
}

void CCallWindow::LayOut(QGridLayout* bottom, int extraGap) {
  bottom->setHorizontalSpacing(10);
  bottom->setVerticalSpacing(6);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->setSpacing(8);
  layout->addWidget(m_wndCaption);
  layout->addWidget(m_list, 1);
  layout->addWidget(m_wndReport);
  if (extraGap > 0) layout->addSpacing(extraGap);
  layout->addLayout(bottom);
  ensurePolished();
  layout->activate();
  setFixedSize(minimumSizeHint().expandedTo(QSize(400, 400)));
  m_background.Load(QStringLiteral(":/sim/call_background.svg"), size());
}

void CCallWindow::EnableModuleButtons(bool connected) {
  m_btnGetList->setEnabled(connected);
  m_btnDoCall->setEnabled(connected);
}

void CCallWindow::SetConnectionState(bool connected) {
  EnableModuleButtons(connected);
  if (connected) return;
  m_list->DeleteAllItems();
  m_bEntrySelected = false;
}

void CCallWindow::SetReport(const std::string& text) {
  m_strReport = text;
  m_wndReport->setText(FromLatin1(text));
  m_wndReport->repaint();
}

void CCallWindow::FillEntryList() {
  std::vector<QStringList> rows;
  rows.reserve(m_entries.size());
  for (const PbEntry& e : m_entries) rows.push_back({FromLatin1(e.index), FromLatin1(e.number), FromLatin1(e.name)});
  m_list->FillRows(rows);
  m_list->repaint();
}

std::unique_ptr<AtChannelLink> CCallWindow::Link() {
  std::shared_ptr<CAtChannel> channel = m_session.Channel();
  if (!channel) return nullptr;
  return std::make_unique<AtChannelLink>(std::move(channel), m_pauseClock);
}

void CCallWindow::Pause(uint32_t ms) { (m_pauseClock ? *m_pauseClock : SteadyClock::Instance()).SleepMs(ms); }

void CCallWindow::EchoToTerminal(const std::string& text) { Echo(m_session.Terminal(), text); }

Notifier CCallWindow::Boxes() {
  return [this](const std::string& text) { m_boxes.push_back(text); };
}

void CCallWindow::ShowBoxes() {
  std::vector<std::string> boxes;
  boxes.swap(m_boxes);
  for (const std::string& text : boxes) m_session.Notify(text);
}

CCallWindow::Press::Press(CCallWindow& window) : m_window(window) {
  if (m_window.m_nPressDepth++ > 0) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  m_window.m_pressInput = m_window.m_session.HoldUserInput();
}

CCallWindow::Press::~Press() {
  if (--m_window.m_nPressDepth > 0) return;
  // Dropped here, what the user did during the handler: a Do call clicked
  // while a hang-up waited would dial once the hang-up is over.
  m_window.m_pressInput.reset();
  QApplication::restoreOverrideCursor();
  m_window.ShowBoxes();
}

// The wait cursor of a call: from Do call until the module answers or the
// call ends; one per window, so it is given back exactly once.
void CCallWindow::StartCallCursor() {
  if (m_bCallCursor) return;
  m_bCallCursor = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
}

void CCallWindow::EndCallCursor() {
  if (!m_bCallCursor) return;
  m_bCallCursor = false;
  QApplication::restoreOverrideCursor();
}

// ---- the call engine

void CCallWindow::OnDoCall() {
  Press press(*this);
  const bool callCursor = m_bCallCursor;
  StartCallCursor();
  SetReport("");
  m_btnDoCall->setEnabled(false);
  int result = 0;
  bool dialled = true;
  if (m_bCallRunning) {
    // The worker has the channel: the number goes to it.
    result = DialNumber();
  } else {
    {
      ExchangeGuard guard(m_session);
      std::unique_ptr<AtChannelLink> link = Link();
      dialled = SimCheckPasses(link.get(), m_session.Terminal(), Boxes(), CheckVariant(), NumericResults());
    }
    if (dialled) {
      Pause(kDialPauseMs);
      result = DialNumber();
    }
  }
  if (dialled) {
    if (result < 0) {
      std::string text = "Error calling the number";
      if (result == -3 && !m_strDialError.empty()) text += "\nThe module answered: " + m_strDialError;
      if (result == -4) text += "\nThe call could not be started.";
      Boxes()(text);
    } else if (result == 1) {
      Boxes()("No number to call");
    } else if (result == 0) {
      m_btnDisconnect->setEnabled(true);
    }
    Pause(kDialPauseMs);
  }
  m_btnDoCall->setEnabled(true);
  // Kept while a number is dialled; nothing dialled, nothing to wait for
  // (the call that is up keeps the cursor it had).
  if (!m_bCallRunning || (result != 0 && !callCursor)) EndCallCursor();
}

int CCallWindow::DialNumber() {
  const std::string number = m_wndNumber->text().toLatin1().toStdString();
  if (number.empty()) return 1;
  const std::shared_ptr<CAtChannel> channel = m_session.Channel();
  if (!channel) return -1;
  if (!channel->IsOpen()) return -2;
  if (!IsPhoneNumberValid(number)) {
    Boxes()("The telephone number must not have letters");
    return 3;
  }
  if (!m_bCallRunning) {
    ExchangeGuard guard(m_session);
    AtChannelLink link(channel, m_pauseClock);
    m_strDialError.clear();
    FlushBoth(link);
    link.Write("AT#DIALMODE=0\r");
    const ModuleAnswer a = WaitOwnFinalResult(link, "AT#DIALMODE=0\r", kDialModeMs, NumericResults());
    if (!a.Done()) {
      m_strDialError = a.errorLine;
      FlushBoth(link);
      return -3;
    }
    link.SleepMs(kDialPauseMs);
    FlushBoth(link);
  }
  EchoToTerminal("ATD" + number + ";\r\n");
  SetReport("");
  SetReport("WAIT...");
  if (!StartDialThread(channel, number)) {
    SetReport("");
    return -4;
  }
  return 0;
}

bool CCallWindow::StartDialThread(const std::shared_ptr<CAtChannel>& channel, const std::string& number) {
  if (m_bCallRunning) {
    m_signals->HandOver(number);
    return true;
  }
  m_signals->Clear();
  auto report = std::make_shared<Reporter>(this, ++m_nCallId);
  {
    // No poll of the receive loop is under way once the lock is held; from
    // its next pass on it leaves the channel to the worker.
    ExchangeGuard guard(m_session);
    m_session.ReceivePause().Raise();
  }
  m_bPauseRaised = true;
  DialJob job{number, std::make_shared<AtChannelLink>(channel, m_workerClock), m_signals, NumericResults()};
  if (!m_dialThread.Start(std::move(job), report)) {
    m_session.ReceivePause().Lower();
    m_bPauseRaised = false;
    return false;
  }
  m_report = std::move(report);
  m_bCallRunning = true;
  return true;
}

void CCallWindow::OnDisconnect() {
  Press press(*this);
  SetReport("");
  if (m_bCallRunning) EndCall(false);
  m_btnDisconnect->setEnabled(false);
}

void CCallWindow::EndCallAndWait() {
  if (!m_bCallRunning) return;
  Press press(*this);
  EndCall(false);
}

void CCallWindow::EndCall(bool forList) {
  if (forList)
    m_signals->ListHangUp();
  else
    m_signals->HangUp();
  // The worker notices within a watch slice and waits at most 5 s for the
  // hang-up's answer (a SIM check under way adds 2 s).
  if (!m_dialThread.WaitEnded(kEndCallBoundMs)) return;  // its end report comes later
  if (std::optional<CallReport> end = m_report ? m_report->Final() : std::nullopt)
    OnCallState(m_nCallId, *end);
}

void CCallWindow::OnCallAnswered(int callId) {
  if (!m_bCallRunning || callId != m_nCallId) return;
  SetReport("");
  SetReport("OK");
  EndCallCursor();
  m_btnDoCall->setEnabled(true);
  EchoToTerminal("OK\r\n");
}

void CCallWindow::OnCallGoesOn(int callId, const CallReport& report) {
  if (!m_bCallRunning || callId != m_nCallId) return;
  Press press(*this);
  EndCallCursor();
  m_btnDoCall->setEnabled(true);
  // A call is still up: Disconnect ends it.
  m_btnDisconnect->setEnabled(true);
  ShowCallEnd(report);
}

void CCallWindow::OnCallState(int callId, const CallReport& report) {
  if (!m_bCallRunning || callId != m_nCallId) return;
  Press press(*this);
  EndCallCursor();
  m_btnDoCall->setEnabled(true);
  m_btnDisconnect->setEnabled(false);
  // A number handed over that the worker did not dial is dropped.
  m_signals->Clear();
  m_dialThread.Join();
  if (m_report) m_report->Detach();
  m_report.reset();
  if (m_bPauseRaised) {
    m_session.ReceivePause().Lower();
    m_bPauseRaised = false;
  }
  m_bCallRunning = false;
  ShowCallEnd(report);
}

void CCallWindow::ShowCallEnd(const CallReport& report) {
  switch (report.code) {
    case kCallNoCarrier:
      SetReport("NO CARRIER");
      EchoToTerminal("NO CARRIER\r\n");
      break;
    case kCallHungUp:
      SetReport("Disconnected");
      EchoToTerminal("ATH\r\nOK\r\n");
      break;
    case kCallHungUpForList:
      SetReport("");
      EchoToTerminal("ATH for new operations\r\n");
      ReadList();
      break;
    case kCallHangUpFailed:
    case kCallListHangUpFailed:
      SetReport("Error Disconn.");
      EchoToTerminal("Error calling disconnect ATH...\r\n");
      break;
    case kCallEndedByModule:
      SetReport(report.text);
      EchoToTerminal(report.text + "\r\n");
      break;
    case kCallSimFailed:
      SetReport("Error SIM");
      ShowSimStatusError(report.detail, Boxes());
      break;
    default:
      break;
  }
}

// ---- the window

void CCallWindow::reject() {
  // Hidden, not closed: the window lives as long as the main window. A
  // running call goes on.
  hide();
  emit Closed();
}

void CCallWindow::closeEvent(QCloseEvent* event) {
  event->ignore();
  reject();
}

void CCallWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  m_background.OnEraseBkgnd(p);
}

// Get list during a call: the worker hangs up and the list is read when its
// end report says the hang-up was answered.
void CCallWindow::ReadListDuringCall() { EndCall(true); }

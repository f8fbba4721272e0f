/*
 * Builds the SMS window and keeps its pages, the page list and the connection state in step. The
 * constructor adds each page to the stack and its caption to the list in the same order, and from
 * then on the list's current row picks the page. Channel, button state and pause clock are handed
 * to the pages in loops, and SetConnectionState bundles the steps for a connect or disconnect. The
 * close box and reject() both end in OnClose, which hides the window and emits Closed.
 */
#include "MfcPropSheetLS.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QSvgRenderer>

#include "MfcPPPduSms.h"
#include "MfcPPlistSms.h"
#include "MfcPPtextSms.h"

// Q_INIT_RESOURCE has to be used outside any namespace, so this stands apart from the helpers
// below. It makes sure the resources are registered even when they are linked from a static
// library, and must run before anything loads a ":/sim/" path.
static void InitSimResources() { Q_INIT_RESOURCE(sim); }

namespace {

constexpr int kPageListWidth = 100;

// The pixmap is sized in device pixels but drawn in logical ones: at a ratio of 2 it holds 64 x 64
// pixels, and the 32 x 32 drawing fills it sharply.
QIcon PageIcon(const QString& name) {
  QSvgRenderer renderer(QStringLiteral(":/sim/%1.svg").arg(name));
  const qreal dpr = qApp->devicePixelRatio();
  QPixmap pm(QSize(32, 32) * dpr);
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  renderer.render(&p, QRectF(0, 0, 32, 32));
  return QIcon(pm);
}

}  // namespace

CMfcPropSheetLS::CMfcPropSheetLS(ISession& session, QWidget* parent)
    : QDialog(parent), m_session(session) {
  InitSimResources();
  setObjectName(QStringLiteral("CMfcPropSheetLS"));
  setWindowTitle(QStringLiteral("SMS Messaging"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  // The radio buttons of the pages draw our own check images.
  setStyleSheet(QStringLiteral(
      "QRadioButton::indicator { width: 16px; height: 16px; }"
      "QRadioButton::indicator:unchecked { image: url(:/sim/radio_off.svg); }"
      "QRadioButton::indicator:checked { image: url(:/sim/radio_on.svg); }"
      "QGroupBox { border: 1px solid #7a96b8; border-radius: 4px; margin-top: 0.8em;"
      " padding-top: 0.4em; }"
      "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px;"
      " background-color: white; }"));

  m_wndPageList = new QListWidget(this);
  m_wndPageList->setObjectName(QStringLiteral("m_wndPageList"));
  m_wndPageList->setViewMode(QListView::IconMode);
  m_wndPageList->setMovement(QListView::Static);
  m_wndPageList->setFlow(QListView::TopToBottom);
  m_wndPageList->setWrapping(false);
  m_wndPageList->setWordWrap(true);
  m_wndPageList->setIconSize(QSize(32, 32));
  m_wndPageList->setSpacing(4);
  // Each cell holds the icon, two caption lines and 16 pixels of spare height. With a line height
  // of 15 that is 32 + 30 + 16 = 78, and the width is 100 - 8 = 92.
  m_wndPageList->setGridSize(QSize(kPageListWidth - 8, 32 + 2 * fontMetrics().height() + 16));
  m_wndPageList->setFixedWidth(kPageListWidth);
  m_wndPageList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_wndPageList->setFrameShape(QFrame::NoFrame);
  m_wndPageList->setStyleSheet(QStringLiteral(
      "QListWidget { background: transparent; color: white; }"
      "QListWidget::item:selected { background: rgba(255, 255, 255, 60); color: white;"
      " border-radius: 4px; }"));
  m_wndPageList->viewport()->setAutoFillBackground(false);

  m_wndPages = new QStackedWidget(this);
  m_pInboxPage = new CMfcPPlistSms(this, session, m_wndPages);
  m_pTextPage = new CMfcPPtextSms(this, session, m_wndPages);
  m_pPduPage = new CMfcPPPduSms(this, session, m_wndPages);
  // The order here defines the page numbers used by SetActivePage and ActivePage: 0, 1 and 2 are
  // positions in this table.
  const struct {
    CSmsPage* page;
    const char* caption;
    const char* icon;
  } pages[] = {{m_pInboxPage, "Inbox", "icon_inbox"},
               {m_pTextPage, "Text format messages", "icon_text"},
               {m_pPduPage, "PDU format messages", "icon_pdu"}};
  for (const auto& p : pages) {
    m_wndPages->addWidget(p.page);
    // Giving the list as parent inserts the item, so no addItem call follows; a second insertion
    // would be wrong.
    auto* item = new QListWidgetItem(PageIcon(QString::fromLatin1(p.icon)),
                                     QString::fromLatin1(p.caption), m_wndPageList);
    item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    item->setToolTip(QString::fromLatin1(p.caption));
  }
  // The list drives the stack, so a click and SetActivePage take the same path and the highlighted
  // row matches the page shown.
  connect(m_wndPageList, &QListWidget::currentRowChanged, m_wndPages, &QStackedWidget::setCurrentIndex);
  m_wndPageList->setCurrentRow(0);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(m_wndPageList);
  layout->addWidget(m_wndPages, 1);
  // The design's size, or what the pages need at the desktop's font and
  // with the style sheet's frames (polished first, so they count).
  ensurePolished();
  layout->activate();
  // The larger value wins in each direction: a hint of 520 x 380 against 500 x 410 gives 520 x
  // 410.
  setFixedSize(minimumSizeHint().expandedTo(QSize(kPageListWidth + 400, 410)));
  // Has to follow setFixedSize, because the background is loaded for the size the window has now.
  m_background.Load(QStringLiteral(":/sim/sheet_background.svg"), size());
}

CMfcPropSheetLS::~CMfcPropSheetLS() = default;

void CMfcPropSheetLS::SetChannel(const std::shared_ptr<CAtChannel>& channel) {
  // The casts give the braced list a single element type, which the loop needs. A further page
  // would have to join this list and the ones in EnableModuleButtons and SetPauseClock.
  for (CSmsPage* page : {static_cast<CSmsPage*>(m_pInboxPage), static_cast<CSmsPage*>(m_pTextPage),
                         static_cast<CSmsPage*>(m_pPduPage)})
    page->SetChannel(channel);
}

// Only the button each page returns from ModuleButton is switched. The inbox's Delete stays
// enabled without a connection, which is why OnDelete tests for a null or closed link itself.
void CMfcPropSheetLS::EnableModuleButtons(bool connected) {
  for (CSmsPage* page : {static_cast<CSmsPage*>(m_pInboxPage), static_cast<CSmsPage*>(m_pTextPage),
                         static_cast<CSmsPage*>(m_pPduPage)})
    page->ModuleButton()->setEnabled(connected);
}

// The channel is handed over before the buttons are enabled. On a disconnect the inbox is emptied,
// since its records belong to the SIM that was just read, while text typed on the other pages is
// kept.
void CMfcPropSheetLS::SetConnectionState(bool connected) {
  SetChannel(connected ? m_session.Channel() : nullptr);
  EnableModuleButtons(connected);
  if (!connected) m_pInboxPage->ClearInbox();
}

void CMfcPropSheetLS::SetPauseClock(IClock* clock) {
  for (CSmsPage* page : {static_cast<CSmsPage*>(m_pInboxPage), static_cast<CSmsPage*>(m_pTextPage),
                         static_cast<CSmsPage*>(m_pPduPage)})
    page->SetPauseClock(clock);
}

void CMfcPropSheetLS::SetActivePage(int page) { m_wndPageList->setCurrentRow(page); }

int CMfcPropSheetLS::ActivePage() const { return m_wndPages->currentIndex(); }

// The signal comes after hide(), so a connected slot already finds the window hidden.
void CMfcPropSheetLS::OnClose() {
  hide();
  emit Closed();
}

// Escape arrives here in a QDialog; the override makes it hide the window and emit Closed just as
// the close box does.
void CMfcPropSheetLS::reject() { OnClose(); }

void CMfcPropSheetLS::closeEvent(QCloseEvent* event) {
  // Only hidden: the window lives as long as the main window.
  event->ignore();
  OnClose();
}

void CMfcPropSheetLS::paintEvent(QPaintEvent*) {
  QPainter p(this);
  m_background.OnEraseBkgnd(p);
}

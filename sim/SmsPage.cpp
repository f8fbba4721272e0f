/*
 * Draws the picture behind a page, turns the stored channel into a link for one exchange, and
 * brackets each button press. A Press sets the busy flag and the wait cursor. Texts given to the
 * Boxes notifier meanwhile collect in m_boxes, and its destructor passes them to the session.
 */
#include "SmsPage.h"

#include <QApplication>
#include <QPainter>

namespace {
const char* kPageBackground = ":/sim/page_background.svg";
}  // namespace

CSmsPage::CSmsPage(CMfcPropSheetLS* sheet, ISession& session, QWidget* parent)
    : QWidget(parent), m_pSheet(sheet), m_session(session) {
  m_background.Load(QString::fromLatin1(kPageBackground), QSize(400, 410));
}

void CSmsPage::SetChannel(const std::shared_ptr<CAtChannel>& channel) { m_pChannel = channel; }

std::unique_ptr<AtChannelLink> CSmsPage::Link() const {
  std::shared_ptr<CAtChannel> channel = m_pChannel.lock();
  if (!channel) return nullptr;
  return std::make_unique<AtChannelLink>(std::move(channel), m_clock);
}

Notifier CSmsPage::Boxes() {
  return [this](const std::string& text) { m_boxes.push_back(text); };
}

void CSmsPage::ShowBoxes() {
  std::vector<std::string> boxes;
  // Emptied before the first Notify: a press that runs while a box is open queues its texts in
  // m_boxes, not in the vector being walked.
  boxes.swap(m_boxes);
  for (const std::string& text : boxes) m_session.Notify(text);
}

QFont CSmsPage::ButtonFont() const {
  QFont f = font();
  f.setBold(true);
  return f;
}

void CSmsPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  m_background.OnEraseBkgnd(p);
}

void CSmsPage::resizeEvent(QResizeEvent* event) {
  // The picture covers the page at whatever size the fonts made it.
  if (size() != m_background.m_sizeBackground) m_background.Load(QString::fromLatin1(kPageBackground), size());
  QWidget::resizeEvent(event);
}

CSmsPage::Press::Press(CSmsPage& page) : m_page(page), m_entered(!page.m_bBusy) {
  if (!m_entered) return;
  m_page.m_bBusy = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
}

CSmsPage::Press::~Press() {
  // A refused press changed nothing, so it must leave the cursor and flag of the running press
  // alone.
  if (!m_entered) return;
  QApplication::restoreOverrideCursor();
  m_page.m_bBusy = false;
  m_page.ShowBoxes();
}

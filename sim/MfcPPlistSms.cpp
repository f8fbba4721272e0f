/*
 * Shows the messages stored on the SIM in a table and displays or deletes the selected one.
 * m_records holds what was last read, the rows are built from it, and m_nSelected is a position in
 * m_records rather than a row number, so all three have to change together. Both button handlers
 * pass the press check, take the exchange guard and run the SIM check before they work on
 * messages. A deletion ends in a fresh read, so the records are replaced as a whole and never
 * patched.
 */
#include "MfcPPlistSms.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "SimStatus.h"

namespace {

// Each byte becomes the character of the same value (0xE9 gives U+00E9), so the conversion cannot
// fail. The size is passed explicitly, so a zero byte inside the text does not cut it short.
QString FromLatin1(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

CMfcPPlistSms::CMfcPPlistSms(CMfcPropSheetLS* sheet, ISession& session, QWidget* parent)
    : CSmsPage(sheet, session, parent) {
  setObjectName(QStringLiteral("CMfcPPlistSms"));
  m_list = new CMyListCtrl(this);
  m_list->setObjectName(QStringLiteral("m_list"));
  m_list->SetColumns({QStringLiteral("#"), QStringLiteral("Phone Number"), QStringLiteral("Date")},
                     {50, 120, 160});
  m_list->EnableMarkSortedColumn(true);

  m_wndMessage = new QPlainTextEdit(this);
  m_wndMessage->setObjectName(QStringLiteral("m_wndMessage"));
  m_wndMessage->setReadOnly(true);
  m_wndMessage->setFixedHeight(92);
  QPalette pal = m_wndMessage->palette();
  pal.setColor(QPalette::Base, QColor(0xD6, 0xE4, 0xF7));
  pal.setColor(QPalette::Text, Qt::black);
  m_wndMessage->setPalette(pal);

  m_btnGetInbox = new QPushButton(QStringLiteral("Get inbox"), this);
  m_btnGetInbox->setObjectName(QStringLiteral("m_btnGetInbox"));
  m_btnDelete = new QPushButton(QStringLiteral("Delete"), this);
  m_btnDelete->setObjectName(QStringLiteral("m_btnDelete"));
  for (QPushButton* b : {m_btnGetInbox, m_btnDelete}) b->setFont(ButtonFont());
  m_btnGetInbox->setMinimumWidth(120);
  m_btnDelete->setMinimumWidth(80);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_btnGetInbox);
  buttons->addSpacing(20);
  buttons->addWidget(m_btnDelete);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 14, 10);
  layout->setSpacing(10);
  layout->addWidget(m_list, 1);
  layout->addWidget(m_wndMessage);
  layout->addLayout(buttons);

  connect(m_btnGetInbox, &QPushButton::clicked, this, &CMfcPPlistSms::OnGetInbox);
  connect(m_btnDelete, &QPushButton::clicked, this, &CMfcPPlistSms::OnDelete);
  connect(m_list, &QTableWidget::itemSelectionChanged, this, &CMfcPPlistSms::OnSelectionChanged);
}

// The records go first: if removing the rows raises a selection change, OnSelectionChanged finds
// no record for any index and just empties the text.
void CMfcPPlistSms::ClearInbox() {
  m_records.clear();
  m_list->DeleteAllItems();
  m_nSelected = -1;
  m_wndMessage->clear();
}

void CMfcPPlistSms::OnGetInbox() {
  Press press(*this);
  if (press.Refused()) return;
  ClearInbox();
  // Draws the emptied list at once. A queued update would have to wait for the event loop, which
  // this handler does not return to until the exchange is over.
  repaint();
  ExchangeGuard guard(m_session);
  std::unique_ptr<AtChannelLink> link = Link();
  if (!SimCheckPasses(link.get(), m_session.Terminal(), Boxes(), SimCheckVariant::kWindow, NumericResults()))
    return;
  // Before the read below selects the SIM's message storage.
  if (RecordStoragesOnce(m_session, link.get()) < 0) Boxes()(kStoragesNotSaved);
  // Reached even when the storages could not be recorded: that failure is reported but does not
  // stop the read.
  ReadInbox(link.get());
}

void CMfcPPlistSms::OnDelete() {
  Press press(*this);
  if (press.Refused()) return;
  ExchangeGuard guard(m_session);
  std::unique_ptr<AtChannelLink> link = Link();
  if (!link) return;
  if (!link->IsOpen()) {
    Boxes()("Error serial not inited");
    return;
  }
  if (!SimCheckPasses(link.get(), m_session.Terminal(), Boxes(), SimCheckVariant::kWindow, NumericResults()))
    return;
  // The selection is tested only after the SIM check, and a press with nothing selected ends
  // without a box. The upper bound protects the subscript below: with 2 records, 2 is already out
  // of range.
  if (m_nSelected < 0 || m_nSelected >= static_cast<int>(m_records.size())) return;
  // The selected row's own record, whatever order the rows are in.
  if (!DeleteMessage(link.get(), Boxes(), NumericResults(), m_records[m_nSelected].index)) return;
  m_nSelected = -1;
  ReadInbox(link.get());
}

// The leading :: in the call below picks the free function; without it the name would resolve to
// this method. With a null or closed link the old records are not cleared here, and the table is
// refilled from whatever m_records holds afterwards.
void CMfcPPlistSms::ReadInbox(IAtLink* link) {
  if (link && link->IsOpen()) {
    // The list never shows rows without records.
    ClearInbox();
    repaint();
  }
  ::ReadInbox(link, Boxes(), NumericResults(), m_pdu, m_records);
  FillInboxList();
}

// Row texts are pushed in the order of m_records, which is what lets a record number from the list
// serve as a subscript into it.
void CMfcPPlistSms::FillInboxList() {
  std::vector<QStringList> rows;
  rows.reserve(m_records.size());
  for (const SmsRecord& r : m_records) {
    const std::array<std::string, 3> cells = InboxRowTexts(r);
    rows.push_back({FromLatin1(cells[0]), FromLatin1(cells[1]), FromLatin1(cells[2])});
  }
  m_nSelected = -1;
  m_wndMessage->clear();
  m_list->FillRows(rows);
  m_list->repaint();
}

void CMfcPPlistSms::OnSelectionChanged() {
  const QList<QTableWidgetItem*> selected = m_list->selectedItems();
  // Sorting can move rows, so the row is translated back: if record 3 is shown in row 0, selecting
  // that row gives 3. An empty selection gives -1 and takes the clearing branch.
  const int record = selected.isEmpty() ? -1 : m_list->RecordOf(selected.first()->row());
  if (record < 0 || record >= static_cast<int>(m_records.size())) {
    m_nSelected = -1;
    m_wndMessage->clear();
    return;
  }
  m_nSelected = record;
  // Set as plain text, so markup in a received message is shown as its literal characters.
  m_wndMessage->setPlainText(QString::fromStdU16String(InboxViewText(m_records[record])));
}

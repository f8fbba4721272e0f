#include "CallDlg.h"

#include <algorithm>

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "MyListCtrl.h"

CCallDlg::CCallDlg(ISession& session, QWidget* parent) : CCallWindow(session, parent) {
  setObjectName(QStringLiteral("CCallDlg"));
  setWindowTitle(QStringLiteral("Calls"));
  m_wndCaption->setText(QStringLiteral("List of last dialled numbers:"));
  m_list->SetColumns({QStringLiteral("#"), QStringLiteral("Phone Number"), QStringLiteral("Name")}, {40, 130, 130});
  m_wndNumberCaption->setText(QStringLiteral("Phone number to call:"));
  m_wndNumber->setMinimumWidth(
      std::max(160, m_wndNumber->fontMetrics().horizontalAdvance(QStringLiteral("+3933312345678901")) + 12));

  // The original's arrangement: the list over the report line, the call
  // buttons beside the number, Get list under them.
  auto* bottom = new QGridLayout;
  bottom->addWidget(m_wndNumberCaption, 0, 3);
  bottom->addWidget(m_btnDoCall, 1, 0);
  bottom->addWidget(m_btnDisconnect, 1, 1);
  bottom->addWidget(m_wndNumber, 1, 3);
  bottom->addWidget(m_btnGetList, 2, 0);
  bottom->setColumnStretch(2, 1);
  LayOut(bottom, 4);

  connect(m_btnGetList, &QPushButton::clicked, this, [this] { OnGetList(); });
  connect(m_list, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { OnDblClkList(row); });
}

void CCallDlg::OnGetList() {
  Press press(*this);
  if (IsCallRunning()) {
    ReadListDuringCall();
    return;
  }
  ExchangeGuard guard(m_session);
  std::unique_ptr<AtChannelLink> link = Link();
  const bool simReady = SimCheckPasses(link.get(), m_session.Terminal(), Boxes(), CheckVariant(), NumericResults());
  m_list->DeleteAllItems();
  if (!simReady) return;
  // Before the read below selects the last-dialled list.
  if (RecordStoragesOnce(m_session, link.get()) < 0) Boxes()(kStoragesNotSaved);
  ReadLastDialled(link.get());
}

int CCallDlg::ReadLastDialled(IAtLink* link) {
  SetReport("");
  // The entries stay as they were when a step fails.
  std::vector<PbEntry> entries = m_entries;
  const int r = ReadPhonebook(link, PbStorage::kLastDialled, Boxes(), NumericResults(), entries);
  if (r < 0) return r;
  m_entries = std::move(entries);
  FillEntryList();
  m_btnDisconnect->setEnabled(false);
  m_wndNumber->clear();
  return 1;
}

void CCallDlg::OnDblClkList(int row) {
  if (row < 0 || row >= m_list->rowCount() || !m_list->item(row, 1)) return;
  m_wndNumber->setText(m_list->item(row, 1)->text());
}

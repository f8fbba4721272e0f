/*
 * Fills a table from rows of text, sorts it by one column and colours its cells by where they
 * stand on screen. A fill stores each row's record number in its first cell, and sorting carries
 * it along, so RecordOf and RowOf translate between the two at any time. The sorted column and its
 * order outlive a refill and are applied again to the new rows. The delegate asks the list for its
 * colours at each paint, so a change of colouring needs only a repaint.
 */
#include "MyListCtrl.h"

#include <QHeaderView>
#include <QStyledItemDelegate>

namespace {

constexpr int kRecordRole = Qt::UserRole + 1;

// Column 0 holds numbers (indexes, counts): 9 before 10.
class ListItem : public QTableWidgetItem {
 public:
  explicit ListItem(const QString& text) : QTableWidgetItem(text) {}
  // sortItems orders cells through this operator. In column 0, "9" comes before "10" as a number,
  // where text would put it after. Text that is no integer, empty included, follows the numbers in
  // ascending order; two such cells compare as text.
  bool operator<(const QTableWidgetItem& other) const override {
    if (column() == 0) {
      bool okA = false, okB = false;
      const qlonglong a = text().trimmed().toLongLong(&okA);
      const qlonglong b = other.text().trimmed().toLongLong(&okB);
      if (okA && okB) return a < b;
      if (okA != okB) return okA;  // numbers before anything else
    }
    return text().compare(other.text(), Qt::CaseInsensitive) < 0;
  }
};

// Draws each cell in the colours the list gives for its row and column.
class ColourDelegate : public QStyledItemDelegate {
 public:
  explicit ColourDelegate(CMyListCtrl* list) : QStyledItemDelegate(list), m_list(list) {}

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    // The base class fills the option from the index first; run later, it could overwrite the
    // colours set below.
    QStyledItemDelegate::initStyleOption(option, index);
    const QColor text = m_list->OnGetCellTextColor(index.row(), index.column());
    const QColor back = m_list->OnGetCellBkColor(index.row(), index.column());
    if (text.isValid()) option->palette.setColor(QPalette::Text, text);
    if (back.isValid()) option->backgroundBrush = back;
  }

 private:
  CMyListCtrl* m_list;
};

}  // namespace

CMyListCtrl::CMyListCtrl(QWidget* parent) : QTableWidget(parent) {
  setItemDelegate(new ColourDelegate(this));
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(true);
  setWordWrap(false);
  verticalHeader()->hide();
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setSectionsClickable(true);
  horizontalHeader()->setStretchLastSection(true);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &CMyListCtrl::OnHeaderClicked);
}

void CMyListCtrl::SetColumns(const QStringList& captions, const std::vector<int>& widths) {
  setColumnCount(static_cast<int>(captions.size()));
  setHorizontalHeaderLabels(captions);
  for (int c = 0; c < static_cast<int>(widths.size()) && c < columnCount(); ++c)
    setColumnWidth(c, widths[c]);
}

// Setting the row count to 0 deletes the old items, so no record number from the last fill
// survives.
void CMyListCtrl::FillRows(const std::vector<QStringList>& texts) {
  clearSelection();
  setRowCount(0);
  setRowCount(static_cast<int>(texts.size()));
  for (int r = 0; r < static_cast<int>(texts.size()); ++r) {
    for (int c = 0; c < columnCount(); ++c) {
      // A row with fewer texts than columns is padded with empty cells, so each cell has an item
      // to compare when sorting.
      auto* item = new ListItem(c < texts[r].size() ? texts[r][c] : QString());
      item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      if (c == 0) item->setData(kRecordRole, r);
      setItem(r, c, item);
    }
  }
  m_rowColouring = true;
  // Sorting waits until all cells are in: r must still be both the row and the record while they
  // are placed.
  if (m_sortedColumn >= 0) sortItems(m_sortedColumn, m_order);
  viewport()->update();
}

// The sorted column is kept too, so the next fill comes up in the same order.
void CMyListCtrl::DeleteAllItems() {
  clearSelection();
  setRowCount(0);
}

int CMyListCtrl::RecordOf(int row) const {
  const QTableWidgetItem* it = row >= 0 && row < rowCount() ? item(row, 0) : nullptr;
  if (!it) return -1;
  bool ok = false;
  const int record = it->data(kRecordRole).toInt(&ok);
  return ok ? record : -1;
}

// Goes through the rows in turn, as sorting can put a record anywhere.
int CMyListCtrl::RowOf(int record) const {
  for (int r = 0; r < rowCount(); ++r)
    if (RecordOf(r) == record) return r;
  return -1;
}

void CMyListCtrl::SortByColumn(int column, Qt::SortOrder order) {
  // A column out of range leaves the present sorting as it is.
  if (column < 0 || column >= columnCount()) return;
  m_sortedColumn = column;
  m_order = order;
  horizontalHeader()->setSortIndicatorShown(true);
  horizontalHeader()->setSortIndicator(column, order);
  sortItems(column, order);
  viewport()->update();
}

void CMyListCtrl::OnHeaderClicked(int column) {
  // Clicks on columns 2, 2, 2 and 3 give ascending, descending, ascending, then ascending on 3.
  const Qt::SortOrder order = column == m_sortedColumn && m_order == Qt::AscendingOrder
                                  ? Qt::DescendingOrder
                                  : Qt::AscendingOrder;
  SortByColumn(column, order);
}

void CMyListCtrl::EnableMarkSortedColumn(bool mark) {
  m_markSorted = mark;
  viewport()->update();
}

void CMyListCtrl::SetRowColouring(bool on) {
  m_rowColouring = on;
  viewport()->update();
}

QColor CMyListCtrl::OnGetCellTextColor(int row, int) const {
  if (!m_rowColouring) return {};
  // The row is the one on screen, not the record, so the stripes still alternate after a sort.
  return row % 2 == 0 ? QColor(128, 37, 0) : QColor(Qt::black);
}

QColor CMyListCtrl::OnGetCellBkColor(int row, int column) const {
  // An invalid colour makes the delegate leave the cell's own background alone.
  if (!m_rowColouring) return {};
  const bool even = row % 2 == 0;
  if (m_markSorted && column == m_sortedColumn)
    return even ? QColor(233, 221, 229) : QColor(176, 218, 234);
  return even ? QColor(253, 241, 249) : QColor(196, 238, 254);
}

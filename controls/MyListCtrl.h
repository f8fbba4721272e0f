#pragma once
// The list of the SMS inbox, the SIM phonebook and the Calls window: a report
// view with grid lines, whole-row selection and sorting by a header click.
// Once a fill has put its rows there, rows are coloured by their place
// (even, odd) and the sorted column stands out.
//
// Each row carries the position of the record it shows (given at the fill),
// so a window maps a row to its record whatever order the rows are in.

#include <QColor>
#include <QStringList>
#include <QTableWidget>

#include <vector>

class CMyListCtrl : public QTableWidget {
  Q_OBJECT
 public:
  explicit CMyListCtrl(QWidget* parent = nullptr);

  // Column captions and widths in pixels, left-aligned.
  void SetColumns(const QStringList& captions, const std::vector<int>& widths);

  // Replaces every row: row k shows texts[k] and carries record k. Turns the
  // row colouring on. A column sorted by the user stays sorted.
  void FillRows(const std::vector<QStringList>& texts);
  // Removes every row (the colouring stays as it is).
  void DeleteAllItems();

  // The record the row shows; -1 for no such row.
  int RecordOf(int row) const;
  // The row that shows the record; -1 when none does.
  int RowOf(int record) const;

  // Sorting by a header click: the first click on a column sorts it
  // ascending, the next one on the same column descending. Column 0 compares
  // as integers, the others as text without regard to letter case.
  void SortByColumn(int column, Qt::SortOrder order);
  // The column the user sorted, -1 before any.
  int SortedColumn() const { return m_sortedColumn; }
  // Whether the sorted column is drawn in its own colours (on by default).
  void EnableMarkSortedColumn(bool mark);

  bool RowColouring() const { return m_rowColouring; }
  void SetRowColouring(bool on);

  // The colours a cell is drawn in; invalid colours mean the list's own.
  QColor OnGetCellTextColor(int row, int column) const;
  QColor OnGetCellBkColor(int row, int column) const;

 private:
  void OnHeaderClicked(int column);

  bool m_rowColouring = false;
  bool m_markSorted = true;
  int m_sortedColumn = -1;
  Qt::SortOrder m_order = Qt::AscendingOrder;
};

// The same control under the names of the windows that use it.
using CPbListCtrl = CMyListCtrl;
using CLastCallListCtrl = CMyListCtrl;

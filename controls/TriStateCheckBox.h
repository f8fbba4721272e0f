#pragma once
// A three-state check box that only the program sets: mouse clicks,
// double-clicks and keys leave its state as it is. Its states are the grid's
// cell values 0 cleared, 1 set, 2 indeterminate, which do not match the
// numbering of Qt::CheckState (PartiallyChecked is 1 there), hence the
// explicit mapping.

#include <QCheckBox>

class CTriStateCheckBox : public QCheckBox {
  Q_OBJECT
 public:
  explicit CTriStateCheckBox(const QString& text = {}, QWidget* parent = nullptr);

  // Cell value to check state; values other than 0, 1, 2 read as cleared.
  static Qt::CheckState CellToCheckState(int cell);
  static int CheckStateToCell(Qt::CheckState state);

  void SetCellState(int cell) { setCheckState(CellToCheckState(cell)); }
  int CellState() const { return CheckStateToCell(checkState()); }

 protected:
  bool hitButton(const QPoint& pos) const override;
  void nextCheckState() override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
};

// The shared controls offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>

#include "TransparentControls.h"
#include "TriStateCheckBox.h"

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "controls_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

TEST(TriStateCheckBox, CellStatesMapToQtStatesAndBack) {
  EXPECT_EQ(CTriStateCheckBox::CellToCheckState(0), Qt::Unchecked);
  EXPECT_EQ(CTriStateCheckBox::CellToCheckState(1), Qt::Checked);
  EXPECT_EQ(CTriStateCheckBox::CellToCheckState(2), Qt::PartiallyChecked);
  EXPECT_EQ(CTriStateCheckBox::CellToCheckState(7), Qt::Unchecked);
  EXPECT_EQ(CTriStateCheckBox::CellToCheckState(-1), Qt::Unchecked);
  for (int cell : {0, 1, 2})
    EXPECT_EQ(CTriStateCheckBox::CheckStateToCell(CTriStateCheckBox::CellToCheckState(cell)), cell);
}

TEST(TriStateCheckBox, OnlyTheProgramChangesIt) {
  App();
  QWidget parent;
  auto* box = new CTriStateCheckBox("rule", &parent);
  box->resize(120, 24);
  parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
  box->setFocus();
  int clicked = 0;
  QObject::connect(box, &QCheckBox::stateChanged, [&] { ++clicked; });
  for (int cell : {0, 1, 2}) {
    SCOPED_TRACE(cell);
    box->SetCellState(cell);
    clicked = 0;
    const QPoint centre(10, box->height() / 2);
    QTest::mouseClick(box, Qt::LeftButton, {}, centre);
    QTest::mouseDClick(box, Qt::LeftButton, {}, centre);
    QTest::keyClick(box, Qt::Key_Space);
    box->click();  // a mnemonic or an accessibility press ends here
    EXPECT_EQ(box->CellState(), cell);
    EXPECT_EQ(clicked, 0);
  }
  box->SetCellState(2);
  EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);
}

// Renders parent (solid red) with the label on it and returns the label's pixels.
QImage Render(QWidget& parent, QWidget* label) {
  parent.show();
  QImage img = parent.grab().toImage();
  return img.copy(label->geometry());
}

TEST(TransparentStatic, ShowsTheParentAndLeavesNoTraceOfOldText) {
  App();
  QWidget parent;
  parent.setAutoFillBackground(true);
  QPalette pal = parent.palette();
  pal.setColor(QPalette::Window, Qt::red);
  parent.setPalette(pal);
  parent.resize(200, 40);
  auto* label = new CTransparentCStatic("WWWWWWWW", &parent);
  label->setGeometry(10, 10, 150, 20);
  const QImage withText = Render(parent, label);
  int ink = 0;
  for (int y = 0; y < withText.height(); ++y)
    for (int x = 0; x < withText.width(); ++x) ink += withText.pixelColor(x, y) != QColor(Qt::red);
  EXPECT_GT(ink, 20);  // the text is drawn
  label->setText("");
  const QImage empty = Render(parent, label);
  for (int y = 0; y < empty.height(); ++y)
    for (int x = 0; x < empty.width(); ++x)
      ASSERT_EQ(empty.pixelColor(x, y), QColor(Qt::red)) << x << "," << y;
}

TEST(WhiteBkgndStatic, TextSitsOnWhiteCellsAndTheRestShowsTheParent) {
  App();
  QWidget parent;
  parent.setAutoFillBackground(true);
  QPalette pal = parent.palette();
  pal.setColor(QPalette::Window, Qt::red);
  parent.setPalette(pal);
  parent.resize(300, 40);
  auto* label = new CWhiteBkgndCStatic("1234", &parent);
  label->setGeometry(10, 5, 250, 30);
  const QImage img = Render(parent, label);
  const QRect cells = label->TextCellRect();
  ASSERT_FALSE(cells.isEmpty());
  EXPECT_LT(cells.width(), label->width());
  // Red outside the text cells, white in a gap inside them (top-left corner).
  EXPECT_EQ(img.pixelColor(label->width() - 2, label->height() / 2), QColor(Qt::red));
  EXPECT_EQ(img.pixelColor(cells.left(), cells.top()), QColor(Qt::white));
}

}  // namespace

// The shared controls offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QFile>
#include <QHeaderView>
#include <QMessageBox>
#include <QPainter>
#include <QTextDocument>
#include <QTimer>
#include <QTemporaryDir>
#include <QTest>

#include "BackgroundPainter.h"
#include "MyListCtrl.h"
#include "PlainText.h"
#include "TransparentControls.h"
#include "TriStateCheckBox.h"

namespace {

// Creates the application on the first call and returns the same one afterwards; each test that
// builds widgets calls it first. argc and argv are static because QApplication keeps referring to
// them for its whole life.
QApplication& App() {
  static int argc = 1;
  static char name[] = "controls_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Text from outside is shown as it is: in labels, tooltips and boxes,
// whatever tags or entities it holds.
TEST(PlainText, LabelsTooltipsAndBoxesShowTextAsItIs) {
  App();
  const QString texts[] = {QStringLiteral("<img src=/dev/zero><b>X</b>"), QStringLiteral("a &amp; b & c"),
                           QStringLiteral("&lt;b&gt;"), QStringLiteral("two  blanks\nand a line"),
                           QStringLiteral("+COPS: 0,0,\"<i>Net</i>\",7")};
  QWidget parent;
  for (const QString& t : texts) {
    // The casts give the list one element type. The labels belong to parent, which deletes them at
    // the end of the test.
    for (QLabel* label : {static_cast<QLabel*>(new CPlainLabel(t, &parent)),
                          static_cast<QLabel*>(new CTransparentCStatic(t, &parent)),
                          static_cast<QLabel*>(new CWhiteBkgndCStatic(t, &parent))}) {
      EXPECT_EQ(label->textFormat(), Qt::PlainText);
      EXPECT_EQ(label->text(), t);
    }
    // A tooltip has no text format to set: Qt guesses from the string. So the tip has to look like
    // rich text and, once parsed, give back the original, including double blanks and line feeds
    // that plain HTML would fold.
    const QString tip = PlainToolTip(t);
    EXPECT_TRUE(Qt::mightBeRichText(tip)) << tip.toStdString();  // read as the escaped rich text it is
    QTextDocument doc;
    doc.setHtml(tip);
    EXPECT_EQ(doc.toPlainText().toStdString(), t.toStdString());
  }
  // Qt shows no tooltip for an empty string, so empty input must not come back wrapped in markup.
  EXPECT_TRUE(PlainToolTip(QString()).isEmpty());

  // The box is read once it is open, then closed. (What is posted before
  // it opens is handled first: the one door hands it over.)
  Qt::TextFormat format = Qt::RichText;
  QString shown;
  QTimer answer;
  // ShowPlainBox blocks until it is answered, so the checks run from a timer inside its event
  // loop. A tick that finds no message box returns and leaves the timer running for another try;
  // once the box is found the timer stops before the click.
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    answer.stop();
    format = box->textFormat();
    shown = box->text();
    box->button(QMessageBox::No)->click();
  });
  // Has to start before the call below, which doesn't return until the timer has pressed No.
  answer.start(10);
  EXPECT_EQ(ShowPlainBox(&parent, QMessageBox::Question, QStringLiteral("Quillon"), texts[0],
                         QMessageBox::Yes | QMessageBox::No),
            QMessageBox::No);
  EXPECT_EQ(format, Qt::PlainText);
  EXPECT_EQ(shown, texts[0]);
}

// Cell values can't simply be cast: 1 means checked here, while Qt numbers PartiallyChecked 1 and
// Checked 2. Any other value tested becomes unchecked, so the way back is checked for 0, 1 and 2
// alone.
TEST(TriStateCheckBox, CellStatesMapToQtStatesAndBack) {
  EXPECT_EQ(CTriStateCheckBox::CellToCheckState(0), Qt::Unchecked);
  EXPECT_EQ(CTriStateCheckBox::CellToCheckState(1), Qt::Checked);
  EXPECT_EQ(CTriStateCheckBox::CellToCheckState(2), Qt::PartiallyChecked);
  EXPECT_EQ(CTriStateCheckBox::CellToCheckState(7), Qt::Unchecked);
  EXPECT_EQ(CTriStateCheckBox::CellToCheckState(-1), Qt::Unchecked);
  for (int cell : {0, 1, 2})
    EXPECT_EQ(CTriStateCheckBox::CheckStateToCell(CTriStateCheckBox::CellToCheckState(cell)), cell);
}

// Mouse, keyboard and click() must all leave the state as SetCellState put it, without even a
// passing change, which the signal counter would catch.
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
    // SetCellState may itself emit stateChanged, so the count starts again after it.
    clicked = 0;
    // Near the left end, where a check box draws its mark in a left-to-right layout; the middle of
    // the 120 wide widget could miss both mark and text.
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
  // geometry() is in the parent's coordinates, so the label must be a direct child. The cut fits
  // when one image pixel is one widget unit.
  return img.copy(label->geometry());
}

TEST(TransparentStatic, ShowsTheParentAndLeavesNoTraceOfOldText) {
  App();
  QWidget parent;
  // Makes the parent paint its Window colour, so any pixel that isn't red must come from the
  // label.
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
  // The same label is emptied, not replaced, so any letter it failed to clear would show up as a
  // pixel that isn't red.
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
  // The rectangle is in the label's own coordinates, which are also those of the image that Render
  // cuts out.
  const QRect cells = label->TextCellRect();
  ASSERT_FALSE(cells.isEmpty());
  // The cells must be narrower than the label, or there would be no strip of parent left to look
  // at near the right edge.
  EXPECT_LT(cells.width(), label->width());
  // Red outside the text cells, white in a gap inside them (top-left corner).
  EXPECT_EQ(img.pixelColor(label->width() - 2, label->height() / 2), QColor(Qt::red));
  EXPECT_EQ(img.pixelColor(cells.left(), cells.top()), QColor(Qt::white));
}

// Three rows filled in answer order; column 0 holds indexes.
std::vector<QStringList> Rows() {
  // As text, "10" and "100" would sort before "9", so the numeric order 9, 10, 100 shows how
  // column 0 is compared. A row's record is its place in this list: "9" is record 1.
  return {{"10", "bravo"}, {"9", "Alpha"}, {"100", "charlie"}};
}

// Colours depend on the row's place on screen, the column and whether the column is sorted. An
// invalid QColor means that the cell has no colour of its own.
TEST(MyListCtrl, ColoursFollowTheFillAndTheRowsPlace) {
  App();
  CMyListCtrl list;
  list.SetColumns({"#", "Phone Number"}, {50, 120});
  // A list that no fill has touched is drawn in its own colours.
  EXPECT_FALSE(list.OnGetCellTextColor(0, 0).isValid());
  EXPECT_FALSE(list.OnGetCellBkColor(0, 1).isValid());
  list.FillRows({{"1", "+391"}, {"2", "+392"}});
  EXPECT_EQ(list.OnGetCellTextColor(0, 1), QColor(128, 37, 0));
  EXPECT_EQ(list.OnGetCellBkColor(0, 1), QColor(253, 241, 249));
  EXPECT_EQ(list.OnGetCellTextColor(1, 0), QColor(Qt::black));
  EXPECT_EQ(list.OnGetCellBkColor(1, 0), QColor(196, 238, 254));
  // The sorted column has colours of its own; unmarked, it has not.
  list.SortByColumn(1, Qt::AscendingOrder);
  // The sorted column is 20 darker in each channel: 253, 241, 249 becomes 233, 221, 229. Column 0
  // of the same rows keeps its lighter shade.
  EXPECT_EQ(list.OnGetCellBkColor(0, 1), QColor(233, 221, 229));
  EXPECT_EQ(list.OnGetCellBkColor(1, 1), QColor(176, 218, 234));
  EXPECT_EQ(list.OnGetCellBkColor(1, 0), QColor(196, 238, 254));
  // Turning the mark off brings back the lighter shade at once, with no new sort or fill.
  list.EnableMarkSortedColumn(false);
  EXPECT_EQ(list.OnGetCellBkColor(0, 1), QColor(253, 241, 249));

  // And they are what is drawn.
  list.EnableMarkSortedColumn(true);
  list.resize(300, 120);
  list.show();
  const QImage img = list.viewport()->grab().toImage();
  const QRect cell = list.visualRect(list.model()->index(1, 0));
  // Sampled near the right edge of the cell, clear of the short text at its left. Column 0 isn't
  // the sorted one, so the lighter shade is expected even with marking on.
  EXPECT_EQ(img.pixelColor(cell.right() - 2, cell.center().y()), QColor(196, 238, 254));
}

TEST(MyListCtrl, HeaderClicksSortAndRowsKeepTheirRecords) {
  App();
  CMyListCtrl list;
  list.SetColumns({"#", "Phone Number"}, {50, 120});
  list.FillRows(Rows());
  // Reads the rows as they stand on screen, each with the number of the record it came from, so a
  // row that lost its record in a sort would show.
  auto order = [&] {
    std::vector<std::pair<QString, int>> out;
    for (int r = 0; r < list.rowCount(); ++r) out.emplace_back(list.item(r, 0)->text(), list.RecordOf(r));
    return out;
  };
  using V = std::vector<std::pair<QString, int>>;
  EXPECT_EQ(order(), (V{{"10", 0}, {"9", 1}, {"100", 2}}));
  EXPECT_EQ(list.SortedColumn(), -1);

  QHeaderView* header = list.horizontalHeader();
  list.show();
  // Sends a real mouse click to the header, 5 pixels into the section, so the test goes through
  // the same path as a user's click.
  auto click = [&](int column) {
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
  };
  click(0);  // indexes as numbers: 9 before 10 before 100
  EXPECT_EQ(order(), (V{{"9", 1}, {"10", 0}, {"100", 2}}));
  // A second click on the same column reverses the order; the click on column 1 after it starts
  // ascending again.
  click(0);
  EXPECT_EQ(order(), (V{{"100", 2}, {"10", 0}, {"9", 1}}));
  click(1);  // text without regard to case: Alpha, bravo, charlie
  EXPECT_EQ(order(), (V{{"9", 1}, {"10", 0}, {"100", 2}}));
  // RowOf is the reverse of RecordOf: record 2, "100" with "charlie", stands in row 2.
  EXPECT_EQ(list.RowOf(2), 2);

  // A new fill keeps the user's sort, and every row its own record.
  list.FillRows({{"3", "zulu"}, {"4", "Yankee"}});
  EXPECT_EQ(order(), (V{{"4", 1}, {"3", 0}}));
  list.DeleteAllItems();
  // A row that doesn't exist has no record, and -1 says so.
  EXPECT_EQ(list.RecordOf(0), -1);
}

TEST(BackgroundPainter, DrawsThePictureAtTheCornerInItsSize) {
  App();
  QTemporaryDir dir;
  const QString svg = dir.path() + "/bg.svg";
  {
    // The inner block closes the file, and so flushes it, before Load reads it.
    QFile f(svg);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>"
            "<rect width='10' height='10' fill='#123456'/></svg>");
  }
  CBackgroundPainter painter;
  EXPECT_FALSE(painter.Load(dir.path() + "/missing.svg", QSize(40, 30)));
  // A failed load doesn't prevent a later one. The square 10 by 10 picture is stretched to 40 by
  // 30, so its proportions are not kept.
  ASSERT_TRUE(painter.Load(svg, QSize(40, 30)));
  EXPECT_EQ(painter.m_sizeBackground, QSize(40, 30));
  // Larger than the picture, so the test can see where painting stops: pixel 39,29 is the
  // picture's last corner and 45,35 lies beyond it and stays red.
  QImage img(60, 50, QImage::Format_ARGB32);
  img.fill(Qt::red);
  QPainter p(&img);
  EXPECT_TRUE(painter.OnEraseBkgnd(p));
  p.end();
  EXPECT_EQ(img.pixelColor(0, 0), QColor(0x12, 0x34, 0x56));
  EXPECT_EQ(img.pixelColor(39, 29), QColor(0x12, 0x34, 0x56));
  EXPECT_EQ(img.pixelColor(45, 35), QColor(Qt::red));
}

}  // namespace

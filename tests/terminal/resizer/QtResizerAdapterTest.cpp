// The resizer hooked to a real dialog, offscreen: a dialog of our own whose controls stand
// where the terminal's do.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <memory>

#include "QtResizerAdapter.h"
#include "TerminalLayout.h"

namespace {

using CRect = CWndResizer::CRect;

QRect Q(const CRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

// Paints its own background, as the terminal paints its bitmap.
class BackgroundDialog : public QWidget {
 public:
  static QColor Colour() { return QColor(180, 200, 238); }
 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Colour()); }
};

QWidget* MakeControl(int id, QWidget* parent) {
  using namespace TerminalCtrl;
  switch (id) {
    case CommandTree: return new QTreeWidget(parent);
    case LogTabs: {
      auto* tabs = new QTabWidget(parent);
      tabs->addTab(new QWidget, "Text");
      tabs->addTab(new QWidget, "Hex");
      return tabs;
    }
    case CommandEdit: return new QLineEdit(parent);
    case StatusBar: return new QStatusBar(parent);
    case HexView: case TimeStamp: case LocEchoTs: case LocalEcho: case CustomOnly:
      return new QCheckBox(parent);
    default: return new QPushButton(parent);
  }
}

class QtResizerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dialog = std::make_unique<BackgroundDialog>();
    dialog->resize(800, 600);
    for (const auto& [id, rc] : TerminalControlsAt800x600()) {
      QWidget* w = MakeControl(id, dialog.get());
      w->setObjectName(TerminalControlNames().at(id));
      w->setGeometry(Q(rc));
    }
    dialog->show();
    adapter = new QtResizerAdapter(resizer, dialog.get(), TerminalControlLookup(dialog.get()));
    ASSERT_TRUE(adapter->IsAttached());
    ASSERT_TRUE(SetupTerminalResizer(resizer));
    // Qt drops a move to the position the pointer already has: start every test elsewhere.
    QTest::mouseMove(dialog.get(), QPoint(1, 1));
  }
  void TearDown() override {
    if (QWidget::mouseGrabber()) QWidget::mouseGrabber()->releaseMouse();
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
  }

  QRect Geometry(int id) const {
    return dialog->findChild<QWidget*>(TerminalControlNames().at(id))->geometry();
  }

  CWndResizer resizer;  // outlives the dialog here: the adapter lets go when the dialog dies
  std::unique_ptr<QWidget> dialog;
  QtResizerAdapter* adapter = nullptr;
};

TEST_F(QtResizerTest, ResizingMovesTheControlsToTheirPanels) {
  EXPECT_EQ(dialog->minimumSize(), QSize(650, 450));
  EXPECT_EQ(dialog->maximumSize(), QSize(3840, 2048));

  dialog->resize(1000, 700);
  QCoreApplication::processEvents();
  ASSERT_EQ(dialog->size(), QSize(1000, 700));
  using namespace TerminalCtrl;
  EXPECT_EQ(Geometry(CommandEdit), Q(CRect(10, 590, 900, 612)));
  EXPECT_EQ(Geometry(Execute), Q(CRect(910, 588, 990, 614)));
  EXPECT_EQ(Geometry(LocalEcho), Q(CRect(920, 35, 990, 55)));
  EXPECT_EQ(Geometry(Delete), Q(CRect(610, 620, 690, 644)));
  EXPECT_EQ(Geometry(CommandTree), Q(CRect(10, 60, 261, 580)));
  EXPECT_EQ(Geometry(LogTabs), Q(CRect(267, 60, 990, 580)));
  // every managed control stands on its panel
  for (const auto& [id, name] : TerminalControlNames()) {
    auto* panel = CWndResizer::FindPanel(&resizer.Root(), std::to_string(id));
    ASSERT_NE(panel, nullptr) << id;
    if (auto* split = dynamic_cast<CWndResizer::CSplitPanel*>(panel)) panel = split->m_pOriginalPanel;
    EXPECT_EQ(Geometry(id), Q(*panel)) << id;
  }
}

TEST_F(QtResizerTest, DraggingTheBarMovesItAndRestoresTheCursor) {
  using namespace TerminalCtrl;
  // after the set-up the bar stands at x 209..215
  QTest::mouseMove(dialog.get(), QPoint(211, 100));
  ASSERT_EQ(QWidget::mouseGrabber(), dialog.get());
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::SizeHorCursor);

  QTest::mousePress(dialog.get(), Qt::LeftButton, {}, QPoint(211, 100));
  QTest::mouseMove(dialog.get(), QPoint(311, 120));
  EXPECT_EQ(Geometry(CommandTree), Q(CRect(10, 60, 309, 480)));
  EXPECT_EQ(Geometry(LogTabs), Q(CRect(315, 60, 790, 480)));

  QTest::mouseRelease(dialog.get(), Qt::LeftButton, {}, QPoint(500, 300));  // over the tabs
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(Geometry(CommandTree), Q(CRect(10, 60, 309, 480)));
}

TEST_F(QtResizerTest, ControlModifierShowsNoSizingCursor) {
  QTest::mouseMove(dialog.get(), QPoint(211, 100));
  ASSERT_NE(QWidget::mouseGrabber(), nullptr);
  QTest::mouseMove(dialog.get(), QPoint(100, 100));  // onto the tree
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

  QMouseEvent move(QEvent::MouseMove, QPointF(212, 100), dialog->mapToGlobal(QPointF(212, 100)),
                   Qt::NoButton, Qt::NoButton, Qt::ControlModifier);
  QCoreApplication::sendEvent(dialog.get(), &move);
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(QtResizerTest, HidingOrDetachingReleasesTheGrab) {
  QTest::mouseMove(dialog.get(), QPoint(211, 100));
  ASSERT_EQ(QWidget::mouseGrabber(), dialog.get());
  dialog->hide();
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

  dialog->show();
  QTest::mouseMove(dialog.get(), QPoint(212, 100));
  ASSERT_EQ(QWidget::mouseGrabber(), dialog.get());
  delete adapter;  // detaches the resizer
  EXPECT_FALSE(resizer.IsAttached());
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  dialog->resize(900, 700);  // no longer laid out
  QCoreApplication::processEvents();
  EXPECT_EQ(Geometry(TerminalCtrl::Execute), Q(CRect(710, 488, 790, 514)));
}

TEST_F(QtResizerTest, SplitterGripIsPaintedOverTheBackground) {
  const QImage image = dialog->grab().toImage();
  // grip 3 x 12 centred on the bar at 209..215: dots from (210, 264)
  EXPECT_EQ(image.pixel(212, 266), QColor(Qt::white).rgb());
  EXPECT_EQ(image.pixel(210, 264), dialog->palette().color(QPalette::Dark).rgb());
  EXPECT_EQ(image.pixel(212, 262), BackgroundDialog::Colour().rgb());
  EXPECT_EQ(image.pixel(212, 278), BackgroundDialog::Colour().rgb());
}

TEST(QtResizerLifetime, ResizerDestroyedBeforeTheDialog) {
  auto dialog = std::make_unique<QWidget>();
  dialog->resize(300, 200);
  auto* edit = new QLineEdit(dialog.get());
  edit->setObjectName("edit");
  edit->setGeometry(10, 10, 100, 20);
  dialog->show();
  auto resizer = std::make_unique<CWndResizer>();
  auto* adapter = new QtResizerAdapter(*resizer, dialog.get(),
                                       QtResizerAdapter::ObjectNameLookup(dialog.get(), {{5, "edit"}}));
  ASSERT_TRUE(resizer->SetAnchorById(5, 13));
  ASSERT_FALSE(resizer->SetAnchorById(6, 13));
  dialog->resize(400, 300);
  EXPECT_EQ(edit->geometry(), QRect(10, 110, 200, 20));
  resizer.reset();
  EXPECT_FALSE(adapter->IsAttached());
  dialog->resize(500, 300);  // the adapter no longer reaches the dead resizer
  dialog.reset();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

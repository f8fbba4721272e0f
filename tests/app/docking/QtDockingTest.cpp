#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QWidget>

#include "QtFeatureWindow.h"
#include "WindowMoveWatcher.h"

namespace {

TEST(WindowMoveWatcher, OnlyMovesNotMadeByTheProgramAreReported) {
  QWidget w;
  w.setGeometry(100, 100, 200, 150);
  w.show();
  QCoreApplication::processEvents();
  WindowMoveWatcher watcher(&w, 0);
  int moves = 0, ends = 0;
  watcher.onMove = [&] { ++moves; };
  watcher.onMoveEnded = [&] { ++ends; };

  watcher.MoveWindow(DockRect{300, 40, 500, 190});
  QCoreApplication::processEvents();
  EXPECT_EQ(ToDockRect(w.frameGeometry()), (DockRect{300, 40, 500, 190}));
  EXPECT_EQ(moves, 0);
  EXPECT_FALSE(watcher.MoveEndPending());

  w.move(350, 60);  // a user's drag
  QCoreApplication::processEvents();
  EXPECT_EQ(moves, 1);
  QCoreApplication::processEvents();  // the zero settle time has passed
  EXPECT_EQ(ends, 1);

  // A window hidden before its move settles asks nothing.
  WindowMoveWatcher slow(&w, 60000);
  w.move(10, 10);
  QCoreApplication::processEvents();
  EXPECT_TRUE(slow.MoveEndPending());
  w.hide();
  EXPECT_FALSE(slow.MoveEndPending());
}

TEST(WindowMoveWatcher, LateReportsOfTheProgramsOwnMovesAreNotTheUsers) {
  QWidget w;
  w.setGeometry(100, 100, 200, 150);
  w.show();
  QCoreApplication::processEvents();
  WindowMoveWatcher watcher(&w, 0);
  int moves = 0, ends = 0;
  watcher.onMove = [&] { ++moves; };
  watcher.onMoveEnded = [&] { ++ends; };

  // Docked, then taken along by the main window before a slow window system
  // reported the first move: its reports of both come in afterwards.
  watcher.MoveWindow(DockRect{300, 40, 500, 190});
  watcher.MoveWindow(DockRect{360, 80, 560, 230});
  w.move(300, 40);
  w.move(360, 80);
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(moves, 0);
  EXPECT_EQ(ends, 0);

  // The user's drag is reported, and after it a place the program once used
  // is the user's too.
  w.move(380, 90);
  w.move(300, 40);
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(moves, 2);
  EXPECT_EQ(ends, 1);
}

class MainHost : public IFeatureHost {
 public:
  explicit MainHost(QWidget& main) : m_main(main) {}
  DockRect MainRect() const override { return ToDockRect(m_main.frameGeometry()); }
  bool IsConnected() const override { return false; }
  void BeginWaitCursor() override {}
  void EndWaitCursor() override {}
  void SetButtonEnabled(int, bool) override {}
  void ShowMessage(const std::string&) override {}
  std::unique_ptr<IFeatureWindow> CreateFeatureWindow(int slot) override {
    auto w = std::make_unique<QtFeatureWindow>(&feature, *table, slot, QtFeatureWindow::Steps{}, 0);
    return w;
  }

  QWidget feature;
  FeatureSlots* table = nullptr;

 private:
  QWidget& m_main;
};

TEST(QtFeatureWindow, ReleasedNearTheMainWindowDocksAndTheActionUndocks) {
  QWidget main;
  main.setGeometry(100, 100, 400, 300);
  main.show();
  MainHost host(main);
  FeatureSlots table(host);
  host.table = &table;
  host.feature.setGeometry(900, 50, 200, 150);

  ASSERT_TRUE(table.Open(kSlotCalls));
  QCoreApplication::processEvents();
  ASSERT_TRUE(host.feature.isVisible());

  // Dropped 30 px right of and 20 px below the main window's corner.
  const QPoint drop = QPoint(530, 120);
  host.feature.move(host.feature.pos() + drop - host.feature.frameGeometry().topLeft());
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  EXPECT_TRUE(table.IsDocked(kSlotCalls));
  const DockRect m = ToDockRect(main.frameGeometry());
  EXPECT_EQ(host.feature.frameGeometry().topLeft(), QPoint(m.right, m.top));

  // The main window drags it along; the move the program makes docks nothing again.
  main.move(0, 0);
  table.OnMainMoved();
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  const DockRect moved = ToDockRect(main.frameGeometry());
  EXPECT_EQ(host.feature.frameGeometry().topLeft(), QPoint(moved.right, moved.top));
  EXPECT_TRUE(table.IsDocked(kSlotCalls));

  // The Dock/Undock action at the docked position undocks to where the window came from.
  QAction* dock = host.feature.actions().value(0);
  ASSERT_NE(dock, nullptr);
  EXPECT_EQ(dock->text(), "Dock/Undock");
  dock->trigger();
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  EXPECT_FALSE(table.IsDocked(kSlotCalls));
  EXPECT_EQ(host.feature.frameGeometry().topLeft(), drop)
      << "the rectangle saved when it docked itself";
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

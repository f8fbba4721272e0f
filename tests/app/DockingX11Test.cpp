// Docking of the real main dialog and its Settings window on an X server
// (Xvfb, Qt's xcb platform): run through run_under_x11.sh.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "CSettingsDlg.h"
#include "CustomDlg.h"
#include "PauseClocks.h"
#include "ZarelNetworkAnalyzer.h"
#include "FeatureHost.h"
#include "AppTestSupport.h"
#include "QtFeatureWindow.h"
#include "QuillonDlg.h"
#include "settings/FakeFtdiEnum.h"

namespace {

// Bound for every wait on the X server; a pass takes a few milliseconds.
constexpr int kWaitMs = 5000;
constexpr int kSettleMs = 40;

// The window's frame where the window system has it: the client area it
// reported (or the program set) and the window manager's frame now.
// QWidget::frameGeometry() can keep an old frame for a while.
QRect Frame(const QWidget* w) {
  const QWindow* handle = w->windowHandle();
  return handle ? w->geometry().marginsAdded(handle->frameMargins()) : w->frameGeometry();
}
QPoint TopLeft(const QWidget* w) { return Frame(w).topLeft(); }

// Whether the window system has told the program that the window's frame is
// at a position (what the program may do next moves it on).
class ReportedAt : public QObject {
 public:
  ReportedAt(QWidget* w, QPoint at) : m_window(w), m_at(at) { w->installEventFilter(this); }
  bool seen = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == m_window && event->type() == QEvent::Move && TopLeft(m_window) == m_at)
      seen = true;
    return false;
  }

 private:
  QWidget* m_window;
  QPoint m_at;
};

class DockingX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    services = TestServices(store, secrets, prompt, tmp.path());
    dlg = std::make_unique<CQuillonDlg>(services);
    dlg->OnInitDialog();
    dlg->m_featureHost->portRoot = tmp.path();  // no ports: nothing to probe
    dlg->m_featureHost->ftdi = &ftdi;
    dlg->m_featureHost->SetMoveSettleMs(kSettleMs);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    MoveMain({100, 100});
  }

  // The main window moved by hand, up to the end of its move.
  void MoveMain(QPoint to) { UserMoves(dlg.get(), dlg->m_featureHost->MainWatcher(), to); }
  // A feature window moved by hand, up to the end of its move.
  void UserMoves(QWidget* w, QPoint to) { UserMoves(w, Watcher(w), to); }
  // The window manager moves the frame where the user drops it (a user
  // drags a window only once it has its title bar), tells the program, and
  // then the window is left alone for longer than the program's settle time.
  void UserMoves(QWidget* w, const WindowMoveWatcher* watcher, QPoint to) {
    ASSERT_NE(watcher, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->windowHandle()->frameMargins().isNull(); },
                                kWaitMs))
        << "the window manager puts its frame on the window";
    const ReportedAt reported(w, to);
    w->windowHandle()->setFramePosition(to);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reported.seen && !watcher->MoveEndPending(); },
                                kWaitMs))
        << "at " << TopLeft(w).x() << "," << TopLeft(w).y();
  }
  const WindowMoveWatcher* Watcher(const QWidget* w) const {
    for (int slot = 0; slot < kFeatureSlotCount; ++slot) {
      auto* window = dynamic_cast<QtFeatureWindow*>(dlg->m_featureHost->Slots().Window(slot));
      if (window && window->Widget() == w) return window->Watcher();
    }
    return nullptr;
  }
  // The program's own moves start no docking: several of its settle times
  // later no end of a move is pending for the window.
  void OwnMovesStartNothing(const QWidget* w) {
    QTest::qWait(kSettleMs * 4);
    const WindowMoveWatcher* watcher = Watcher(w);
    ASSERT_NE(watcher, nullptr);
    EXPECT_FALSE(watcher->MoveEndPending());
  }
  // Where a window docked beside the main window sits: the frames touch and
  // the tops align.
  QPoint DockedPos() const {
    const QRect m = Frame(dlg.get());
    return {m.x() + m.width(), m.y()};
  }
  bool Docked(int slot = kSlotSettings) const {
    return dlg->m_featureHost->Slots().IsDocked(slot);
  }
  QRect Screen() const { return dlg->screen()->availableGeometry(); }
  // The main window near the screen's right edge, where a user may keep it.
  void MainAtTheRightEdge() {
    const QRect m = Frame(dlg.get());
    MoveMain({Screen().x() + Screen().width() - m.width() - 10, Screen().y() + 60});
  }
  QWidget* Widget(int slot) const {
    auto* w = dynamic_cast<QtFeatureWindow*>(dlg->m_featureHost->Slots().Window(slot));
    return w ? w->Widget() : nullptr;
  }
  static bool Framed(const QWidget* w) {
    return w->windowHandle() && !w->windowHandle()->frameMargins().isNull();
  }
  static void SaveShot(const char* suffix) {
    if (const char* shot = std::getenv("QUILLON_DOCK_SHOT")) {
      QTest::qWait(100);  // let the windows paint
      const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
      EXPECT_TRUE(screen.save(QString::fromLocal8Bit(shot) + suffix));
    }
  }
  CSettingsDlg* OpenSettings() {
    QTest::mouseClick(dlg->m_btnSettings, Qt::LeftButton);
    CSettingsDlg* s = dlg->m_featureHost->SettingsDlg();
    EXPECT_NE(s, nullptr);
    if (s) {
      EXPECT_TRUE(QTest::qWaitForWindowExposed(s));
    }
    return s;
  }
  static QAction* DockAction(QWidget* w) {
    for (QAction* a : w->actions())
      if (a->text() == "Dock/Undock") return a;
    return nullptr;
  }

  QTemporaryDir tmp;
  FakeSettingsStore store;
  RunOnlySecretStore secrets;
  RecordingPrompt prompt;
  FakeFtdiEnum ftdi;
  QuillonServices services;
  std::unique_ptr<CQuillonDlg> dlg;
};

TEST_F(DockingX11, ReleasedNearTheRightEdgeDocksFollowsTheMainWindowAndUndocks) {
  CSettingsDlg* s = OpenSettings();
  ASSERT_NE(s, nullptr);
  const QRect m = Frame(dlg.get());
  const int right = m.x() + m.width();

  // 50 px away is not near: released there it stays where it is.
  UserMoves(s, {right + 50, m.y()});
  EXPECT_FALSE(Docked());
  EXPECT_EQ(TopLeft(s), QPoint(right + 50, m.y()));

  // 30 px right and 20 px below the top-right corner: it docks.
  const QPoint released(right + 30, m.y() + 20);
  UserMoves(s, released);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Docked() && TopLeft(s) == DockedPos(); }, kWaitMs));
  EXPECT_EQ(TopLeft(s), QPoint(right, m.y()));
  EXPECT_FALSE(Frame(s).intersects(Frame(dlg.get())))
      << "the main window's title bar and close box stay uncovered";

  if (const char* shot = std::getenv("QUILLON_DOCK_SHOT")) {
    QTest::qWait(100);  // let both windows paint
    const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
    EXPECT_TRUE(screen.save(QString::fromLocal8Bit(shot)));
  }

  // The main window moves: the docked window goes with it, and stays docked.
  MoveMain({160, 140});
  ASSERT_TRUE(QTest::qWaitFor([&] { return TopLeft(s) == DockedPos(); }, kWaitMs));
  OwnMovesStartNothing(s);
  EXPECT_TRUE(Docked());
  EXPECT_EQ(TopLeft(s), DockedPos());

  // Dock/Undock at the docked position: back to where it was released.
  QAction* toggle = DockAction(s);
  ASSERT_NE(toggle, nullptr);
  toggle->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return TopLeft(s) == released; }, kWaitMs));
  OwnMovesStartNothing(s);
  EXPECT_FALSE(Docked());
  EXPECT_EQ(TopLeft(s), released);
}

TEST_F(DockingX11, MainWindowsEndOfMoveDocksANearWindowWithoutANewSavedRectangle) {
  CSettingsDlg* s = OpenSettings();
  ASSERT_NE(s, nullptr);
  const QRect m = Frame(dlg.get());
  const QPoint own(m.x() + m.width() + 20, m.y() + 10);
  UserMoves(s, own);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Docked() && TopLeft(s) == DockedPos(); }, kWaitMs));
  DockAction(s)->trigger();  // undocked, back at `own`
  ASSERT_TRUE(QTest::qWaitFor([&] { return TopLeft(s) == own; }, kWaitMs));
  // `own` is near enough to dock: the program's own move back there must
  // not count as the user's (a loaded machine delivers it late).
  OwnMovesStartNothing(s);
  ASSERT_FALSE(Docked());

  // Elsewhere, then the main window is brought next to it.
  const QPoint far(720, 330);  // room for it at the main window's right
  UserMoves(s, far);
  ASSERT_FALSE(Docked());
  MoveMain({far.x() - 400 + 25, far.y() - 30});
  ASSERT_TRUE(QTest::qWaitFor([&] { return Docked() && TopLeft(s) == DockedPos(); }, kWaitMs));

  // Its saved rectangle is still the one of its own docking.
  DockAction(s)->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return TopLeft(s) == own; }, kWaitMs));
  EXPECT_FALSE(Docked());
}

TEST_F(DockingX11, TheTerminalDocksBesideTheMainWindowWholeOnTheScreen) {
  // The main window in the middle, where a window manager puts it first: the
  // terminal does not fit at its right, so the main window makes room.
  MoveMain({440, 140});
  QTest::mouseClick(dlg->m_btnAtTerminal, Qt::LeftButton);
  CCustomDlg* t = dlg->m_pCustomDlg;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(t));
  const QRect m = Frame(dlg.get());
  const QPoint released(m.x() + m.width() + 20, m.y() + 10);
  UserMoves(t, released);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return Docked(kSlotAtTerminal) && TopLeft(t) == DockedPos(); }, kWaitMs));
  OwnMovesStartNothing(t);
  EXPECT_TRUE(Docked(kSlotAtTerminal));
  EXPECT_EQ(Frame(t).top(), Frame(dlg.get()).top());
  EXPECT_TRUE(Screen().contains(Frame(t))) << "Execute is reachable";
  EXPECT_TRUE(Screen().contains(Frame(dlg.get())));
  EXPECT_FALSE(Frame(t).intersects(Frame(dlg.get())));

  if (const char* shot = std::getenv("QUILLON_DOCK_SHOT")) {
    QTest::qWait(100);
    const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
    EXPECT_TRUE(screen.save(QString::fromLocal8Bit(shot) + ".terminal.png"));
  }

  // Hidden by another window while the main window moves, then shown again:
  // beside the main window, tops aligned.
  QTest::mouseClick(dlg->m_btnSettings, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !t->isVisible(); }, kWaitMs));
  MoveMain({60, 90});
  QTest::mouseClick(dlg->m_btnAtTerminal, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(t));
  ASSERT_TRUE(QTest::qWaitFor([&] { return TopLeft(t) == DockedPos(); }, kWaitMs));
  EXPECT_TRUE(Screen().contains(Frame(t)));

  // Undocked: back where it was released, whole on the screen.
  QAction* toggle = DockAction(t);
  ASSERT_NE(toggle, nullptr);
  toggle->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Docked(kSlotAtTerminal); }, kWaitMs));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Screen().contains(Frame(t)); }, kWaitMs));
  EXPECT_EQ(TopLeft(t).y(), released.y());
}

TEST_F(DockingX11, AWindowRestoredByUndockingHasItsTitleBarOnTheScreen) {
  // The main window low on the screen; the Settings window released next to
  // it hangs below the screen's bottom edge.
  const QRect screen = Screen();
  MoveMain({100, screen.bottom() - 300});
  CSettingsDlg* s = OpenSettings();
  ASSERT_NE(s, nullptr);
  const QRect m = Frame(dlg.get());
  UserMoves(s, {m.x() + m.width() + 20, m.y() + 30});
  ASSERT_TRUE(QTest::qWaitFor([&] { return Docked(); }, kWaitMs));
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen.contains(Frame(s)); }, kWaitMs))
      << "docked, it is moved up onto the screen";
  EXPECT_EQ(Frame(s).left(), m.x() + m.width());

  DockAction(s)->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Docked(); }, kWaitMs));
  OwnMovesStartNothing(s);
  EXPECT_TRUE(screen.contains(Frame(s))) << "restored whole, title bar reachable";
}

// Left to the window system, a feature window opened over the main window:
// over its buttons (the terminal), or centred over it and hiding it.
TEST_F(DockingX11, EveryFeatureWindowFirstOpensDockedBesideTheMainWindowWholeOnTheScreen) {
  struct Button {
    int slot;
    const char* name;
    QToolButton* CQuillonDlg::*button;
  };
  const Button buttons[] = {{kSlotSms, "sms", &CQuillonDlg::m_btnSms},
                            {kSlotSettings, "settings", &CQuillonDlg::m_btnSettings},
                            {kSlotPhonebook, "phonebook", &CQuillonDlg::m_btnPhonebook},
                            {kSlotCalls, "calls", &CQuillonDlg::m_btnCalls},
                            {kSlotAtTerminal, "terminal", &CQuillonDlg::m_btnAtTerminal},
                            {kSlotConsume, "iot", &CQuillonDlg::m_btnConsume}};
  for (const Button& b : buttons) {
    SCOPED_TRACE(b.name);
    MainAtTheRightEdge();
    QTest::mouseClick(dlg.get()->*b.button, Qt::LeftButton);
    QWidget* w = Widget(b.slot);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Framed(w); }, kWaitMs));
    // Beside the main window, which made room for it, both whole on the
    // screen; on a screen too narrow for the pair, only what does not fit
    // lies over the main window's right edge.
    const QRect screen = Screen();
    const int minWidth = w->minimumSize().expandedTo(w->minimumSizeHint()).width() +
                         Frame(w).width() - w->width();
    const bool pairFits = Frame(dlg.get()).width() + minWidth <= screen.width();
    const auto placed = [&] {
      const QRect m = Frame(dlg.get());
      const QRect f = Frame(w);
      const int besideMain = m.x() + m.width();
      return f.top() == m.top() && screen.contains(f) && screen.contains(m) &&
             f.left() == std::min(besideMain, screen.x() + screen.width() - f.width());
    };
    ASSERT_TRUE(QTest::qWaitFor(placed, kWaitMs))
        << "window at " << Frame(w).x() << "," << Frame(w).y() << " " << Frame(w).width() << "x"
        << Frame(w).height() << ", main at " << Frame(dlg.get()).x() << "," << Frame(dlg.get()).y()
        << " on " << screen.width() << "x" << screen.height();
    EXPECT_TRUE(Docked(b.slot));
    if (pairFits) {
      EXPECT_FALSE(Frame(w).intersects(Frame(dlg.get()))) << "the main window's buttons stay free";
    } else {
      EXPECT_EQ(Frame(dlg.get()).left(), screen.left()) << "the main window made all the room it can";
    }
    SaveShot((std::string(".first-") + b.name + ".png").c_str());
    OwnMovesStartNothing(w);
    EXPECT_TRUE(Docked(b.slot));

    // Docked: it goes along when the main window is moved.
    MoveMain({Screen().x() + 20, Screen().y() + 40});
    ASSERT_TRUE(QTest::qWaitFor(placed, kWaitMs));
  }
}

// The analyzer was centred over the terminal: a terminal at the screen's
// right edge put the analyzer's right part off the screen.
TEST_F(DockingX11, TheNetworkAnalyzerOpensWholeOnTheScreenOverATerminalAtTheEdge) {
  QTest::mouseClick(dlg->m_btnAtTerminal, Qt::LeftButton);
  CCustomDlg* t = dlg->m_pCustomDlg;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(t));
  const QRect screen = Screen();
  // Dragged to the right edge, partly beyond it.
  UserMoves(t, {screen.x() + screen.width() - Frame(t).width() / 2, screen.y() + 80});
  NoPauseClock clock;
  QPointer<CZarelNetworkAnalyzer> a = OpenNetworkAnalyzer(dlg->Session(), t, &clock);
  ASSERT_TRUE(a);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(a));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Framed(a); }, kWaitMs));
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen.contains(Frame(a)); }, kWaitMs))
      << "at " << Frame(a).x() << "," << Frame(a).y() << " " << Frame(a).width() << "x"
      << Frame(a).height() << " on " << screen.width() << "x" << screen.height();
  EXPECT_TRUE(Frame(a).intersects(Frame(t))) << "over the terminal it belongs to";
  SaveShot(".analyzer.png");
  a->close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return a.isNull(); }, kWaitMs));
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (QGuiApplication::platformName() != QLatin1String("xcb")) {
    std::printf("SKIPPED: needs the xcb platform (run through run_under_x11.sh)\n");
    return 77;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

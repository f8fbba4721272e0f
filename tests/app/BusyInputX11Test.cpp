// What the user does to the windows while an exchange with the module runs,
// as the window system delivers it (Xvfb, Qt's xcb platform, openbox): run
// through run_under_x11.sh. The window manager's close request during a long
// exchange, and clicks made while the main window's Connect identifies the
// module.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "CustomDlg.h"
#include "FakeClock.h"
#include "InputHold.h"
#include "MainDlgFixture.h"
#include "NW_AN_GeneralInfo.h"
#include "PageView.h"
#include "QuillonApp.h"
#include "ZarelNetworkAnalyzer.h"

namespace {

// A client of its own on the X server, as another program (the window
// manager, a test robot) is: what it sends reaches the program through the
// window system, also while the program's thread is busy.
class XClient {
 public:
  XClient() : m_c(xcb_connect(nullptr, nullptr)) {}
  ~XClient() { xcb_disconnect(m_c); }
  bool Ok() const { return xcb_connection_has_error(m_c) == 0; }

  xcb_atom_t Atom(const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : XCB_ATOM_NONE;
    free(r);
    return atom;
  }
  xcb_window_t Root() { return xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root; }

  // A window manager that takes _NET_CLOSE_WINDOW runs on the screen.
  bool ManagerClosesWindows() {
    const xcb_atom_t supported = Atom("_NET_SUPPORTED");
    const xcb_atom_t close = Atom("_NET_CLOSE_WINDOW");
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        m_c, xcb_get_property(m_c, 0, Root(), supported, XCB_ATOM_ATOM, 0, 4096), nullptr);
    bool found = false;
    if (r) {
      const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
      const int n = xcb_get_property_value_length(r) / 4;
      found = std::find(atoms, atoms + n, close) != atoms + n;
      free(r);
    }
    return found;
  }

  // The title bar's close button: the window manager is asked to close the
  // window (as a task bar does) and sends the window WM_DELETE_WINDOW;
  // without a window manager the request goes to the window itself.
  void CloseRequest(xcb_window_t window) {
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    if (ManagerClosesWindows()) {
      ev.window = window;
      ev.type = Atom("_NET_CLOSE_WINDOW");
      ev.data.data32[0] = XCB_CURRENT_TIME;
      ev.data.data32[1] = 2;  // from a pager or task bar: the user's request
      xcb_send_event(m_c, 0, Root(),
                     XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                     reinterpret_cast<const char*>(&ev));
    } else {
      ev.window = window;
      ev.type = Atom("WM_PROTOCOLS");
      ev.data.data32[0] = Atom("WM_DELETE_WINDOW");
      ev.data.data32[1] = XCB_CURRENT_TIME;
      xcb_send_event(m_c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
    }
    xcb_flush(m_c);
  }

  // A left click at a point of the window (local, and on the screen).
  void Click(xcb_window_t window, QPoint local, QPoint global) {
    for (const uint8_t type : {uint8_t(XCB_BUTTON_PRESS), uint8_t(XCB_BUTTON_RELEASE)}) {
      xcb_button_press_event_t ev{};
      ev.response_type = type;
      ev.detail = 1;  // the left button
      ev.time = XCB_CURRENT_TIME;
      ev.root = Root();
      ev.event = window;
      ev.child = XCB_NONE;
      ev.root_x = static_cast<int16_t>(global.x());
      ev.root_y = static_cast<int16_t>(global.y());
      ev.event_x = static_cast<int16_t>(local.x());
      ev.event_y = static_cast<int16_t>(local.y());
      ev.state = type == XCB_BUTTON_RELEASE ? XCB_BUTTON_MASK_1 : 0;
      ev.same_screen = 1;
      xcb_send_event(m_c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
    }
    xcb_flush(m_c);
  }

 private:
  xcb_connection_t* m_c;
};

bool WaitUntil(const std::function<bool()>& done, int ms = 20000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QTest::qWait(10);
  return done();
}

int Count(const std::vector<std::string>& commands, const std::string& command) {
  return static_cast<int>(std::count(commands.begin(), commands.end(), command));
}

class BusyInputX11 : public MainDlgFixture {
 protected:
  void ShowDialog() {
    MakeDialog();
    dlg->m_pDisconnectClock = &clock;
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
  }
  // Where the user clicks a main-window button: the window, and the
  // button's middle in the window's coordinates and the screen's.
  struct Spot {
    xcb_window_t window;
    QPoint local, global;
  };
  Spot SpotOf(const QToolButton* b) {
    const QPoint local = b->geometry().center();
    return {static_cast<xcb_window_t>(dlg->winId()), local, dlg->mapToGlobal(local)};
  }
  FakeClock clock;
};

// The module holds its operator list; two seconds into it the user closes
// the main window with its title bar's close button. The program ends
// within about two seconds, not when the module answers.
TEST_F(BusyInputX11, TheWindowManagersCloseDuringAScanEndsTheProgramAtOnce) {
  ASSERT_NO_FATAL_FAILURE(StartModule("net-4g", [](modemsim::Scenario& s) { s.state.scanDelayMs = 200; }));
  ASSERT_NO_FATAL_FAILURE(ShowDialog());
  dlg->m_btnConnect->click();
  ASSERT_TRUE(dlg->m_bConnected.load());
  dlg->m_btnAtTerminal->click();
  QPointer<CZarelNetworkAnalyzer> analyzer = OpenNetworkAnalyzer(dlg->Session(), dlg->m_pCustomDlg);
  ASSERT_TRUE(WaitUntil([&] { return analyzer && analyzer->FirstRefreshDone(); }));
  sim->UpdateState([](modemsim::SimState& s) { s.scanDelayMs = 15000; });
  XClient x;
  ASSERT_TRUE(x.Ok());
  // As the program's start-up joins its end to the main window.
  EndProgramWith(*dlg);
  QElapsedTimer closed;
  QTimer::singleShot(0, analyzer.data(), [&] {
    qobject_cast<QPushButton*>(analyzer->GeneralPage()->Control(analyzer::general::kBtnOperatorList))->click();
  });
  QTimer::singleShot(2000, dlg.get(), [&] {
    ASSERT_TRUE(analyzer && analyzer->ActionRunning());
    ASSERT_TRUE(sim->WaitForReceived("AT+COPS=?", 0));
    closed.start();
    x.CloseRequest(static_cast<xcb_window_t>(dlg->winId()));
  });
  QTimer bound;  // a fault must not hang the test
  bound.setSingleShot(true);
  QObject::connect(&bound, &QTimer::timeout, qApp, &QCoreApplication::quit);
  bound.start(60000);
  qApp->exec();  // the program's own event loop
  ASSERT_TRUE(closed.isValid());
  EXPECT_LT(closed.elapsed(), 2000);
  EXPECT_TRUE(dlg->IsClosing());
  const std::vector<std::string> sent = sim->Commands();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back(), "AT+COPS=?");  // nothing more went to the module
  delete analyzer.data();
}

// Connect, then Disconnect and Connect clicked in turn while the module is
// identified (its IMEI comes late): the clicks made meanwhile are dropped,
// so the module is identified once and the program stays connected.
TEST_F(BusyInputX11, ClicksMadeWhileConnectIdentifiesAreDropped) {
  ASSERT_NO_FATAL_FAILURE(StartModule("cellular", [](modemsim::Scenario& s) {
    modemsim::Reply imei = modemsim::Reply::FromText("356938035643809");
    imei.delayMs = 1500;
    s.Answer("AT+CGSN", imei);
  }));
  ASSERT_NO_FATAL_FAILURE(ShowDialog());
  XClient x;
  ASSERT_TRUE(x.Ok());
  const Spot connect = SpotOf(dlg->m_btnConnect), disconnect = SpotOf(dlg->m_btnDisconnect);
  const int droppedBefore = UserInputHold::Dropped();
  x.Click(connect.window, connect.local, connect.global);
  std::atomic<bool> clicked{false};
  std::thread user([&] {
    // The user goes on clicking while the program takes in the answer.
    if (sim->WaitForReceived("AT+CGSN", 10000)) {
      for (int i = 0; i < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        x.Click(disconnect.window, disconnect.local, disconnect.global);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        x.Click(connect.window, connect.local, connect.global);
      }
    }
    clicked = true;
  });
  const bool connected = WaitUntil([&] { return clicked && dlg->m_bConnected.load(); });
  user.join();
  ASSERT_TRUE(connected);
  // Whatever was still to come has come.
  QTest::qWait(500);
  WaitUntil([&] { return !UserInputHold::Active(); }, 20000);
  EXPECT_EQ(Count(sim->Commands(), "AT+CGSN"), 1);
  EXPECT_TRUE(dlg->m_bConnected.load());
  EXPECT_FALSE(dlg->m_btnConnect->isEnabled());
  // Six clicks, each a press and a release.
  EXPECT_GE(UserInputHold::Dropped() - droppedBefore, 12);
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

#pragma once
// What another program (the window manager, a test robot) sends the
// program's windows through the X server: the X11 tests' user.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPoint>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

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
    const xcb_atom_t atom = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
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

  // A key pressed and released on the window that has the keyboard focus
  // (keysym: the key's X name, 0xff0d Return). Sent to window, as the
  // server sends it to the focused one.
  void Key(xcb_window_t window, uint32_t keysym) {
    const xcb_keycode_t code = KeyCode(keysym);
    for (const uint8_t type : {uint8_t(XCB_KEY_PRESS), uint8_t(XCB_KEY_RELEASE)}) {
      xcb_key_press_event_t ev{};
      ev.response_type = type;
      ev.detail = code;
      ev.time = XCB_CURRENT_TIME;
      ev.root = Root();
      ev.event = window;
      ev.child = XCB_NONE;
      ev.same_screen = 1;
      xcb_send_event(m_c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
    }
    xcb_flush(m_c);
  }

  // Returns once the server has handled everything sent so far: what was
  // sent is in the program's queue.
  void Sync() { free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }

 private:
  // The first key the server's keyboard map gives keysym; 0 when none.
  xcb_keycode_t KeyCode(uint32_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(m_c);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* r = xcb_get_keyboard_mapping_reply(
        m_c, xcb_get_keyboard_mapping(m_c, setup->min_keycode, static_cast<uint8_t>(count)), nullptr);
    xcb_keycode_t code = 0;
    if (r) {
      const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r);
      const int perCode = r->keysyms_per_keycode;
      for (int i = 0; i < count * perCode && !code; ++i)
        if (syms[i] == keysym) code = static_cast<xcb_keycode_t>(setup->min_keycode + i / perCode);
      free(r);
    }
    return code;
  }

  xcb_connection_t* m_c;
};

// Runs the event loop until done() holds (bounded).
inline bool WaitUntil(const std::function<bool()>& done, int ms = 20000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QTest::qWait(10);
  return done();
}

inline QWidget* TopLevelNamed(const char* name) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String(name)) return w;
  return nullptr;
}

// Where a click on a widget lands: its window, and the point in the window's
// coordinates and the screen's (taken on the user-interface thread).
struct WidgetSpot {
  xcb_window_t window = 0;
  QPoint local, global;
};
inline WidgetSpot SpotIn(QWidget* w, QPoint at) {
  QWidget* top = w->window();
  return {static_cast<xcb_window_t>(top->winId()), w->mapTo(top, at), w->mapToGlobal(at)};
}

// The button of that name in the top-level window of that name, and where
// the user clicks it.
inline QPushButton* ButtonOf(const char* window, const char* button) {
  QWidget* w = TopLevelNamed(window);
  return w ? w->findChild<QPushButton*>(QLatin1String(button)) : nullptr;
}
inline WidgetSpot SpotOfButton(const char* window, const char* button) {
  QPushButton* b = ButtonOf(window, button);
  return b ? SpotIn(b, b->rect().center()) : WidgetSpot{};
}

// The button of that action in that toolbar of window, and where the user
// clicks it.
inline WidgetSpot SpotOfToolAction(QWidget* window, const char* toolBar, const char* action) {
  auto* bar = window ? window->findChild<QToolBar*>(QLatin1String(toolBar)) : nullptr;
  auto* a = window ? window->findChild<QAction*>(QLatin1String(action)) : nullptr;
  QWidget* b = bar && a ? bar->widgetForAction(a) : nullptr;
  return b ? SpotIn(b, b->rect().center()) : WidgetSpot{};
}

// How often the module was sent command.
inline int Count(const std::vector<std::string>& commands, const std::string& command) {
  return static_cast<int>(std::count(commands.begin(), commands.end(), command));
}

// The main() of a test that needs the window system; 77 (skipped) where
// the platform is not xcb.
inline int RunX11Tests(int argc, char** argv) {
  QApplication app(argc, argv);
  if (QGuiApplication::platformName() != QLatin1String("xcb")) {
    std::printf("SKIPPED: needs the xcb platform (run through run_under_x11.sh)\n");
    return 77;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

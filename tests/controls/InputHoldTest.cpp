// The user's input while the user-interface thread talks to the module
// (offscreen; busy_input_x11 has the same over a real X server).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <memory>

#include "InputHold.h"
#include "PlainText.h"

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "input_hold_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

struct AppFirst {
  AppFirst() { App(); }
};

struct Window : AppFirst {
  Window() {
    button = new QPushButton(QStringLiteral("Connect"), &widget);
    button->setGeometry(10, 10, 100, 30);
    QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
    widget.resize(200, 100);
    widget.show();
  }
  QWidget widget;
  QPushButton* button;
  int clicks = 0;
};

// Clicks and keys the user makes while the thread is busy are dropped; what
// the program does itself goes through, and so does the user's click after
// the hold. (busy_input_x11 has the clicks the window system queued while
// the thread was blocked, and its close request during a pumping wait.)
TEST(UserInputHold, TheUsersClicksAndKeysDuringItAreDropped) {
  Window w;
  w.button->setFocus();
  {
    UserInputHold hold;
    EXPECT_TRUE(UserInputHold::Active());
    const int dropped = UserInputHold::Dropped();
    QTest::mouseClick(w.button, Qt::LeftButton);
    QTest::keyClick(w.button, Qt::Key_Space);
    PumpEventsDroppingInput();
    EXPECT_EQ(w.clicks, 0);
    EXPECT_EQ(UserInputHold::Dropped() - dropped, 4);  // two presses, two releases
    w.button->click();  // the program's own
    EXPECT_EQ(w.clicks, 1);
  }
  EXPECT_FALSE(UserInputHold::Active());
  QTest::mouseClick(w.button, Qt::LeftButton);
  QTest::keyClick(w.button, Qt::Key_Space);
  EXPECT_EQ(w.clicks, 3);
}

// A close request from the window system is no input: it reaches the window.
TEST(UserInputHold, ACloseRequestGoesThrough) {
  Window w;
  struct Closing : QObject {
    bool seen = false;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Close && e->spontaneous()) seen = true;
      return false;
    }
  } closing;
  // Before the hold's own filter, so after it in the order of delivery.
  qApp->installEventFilter(&closing);
  UserInputHold hold;
  ASSERT_TRUE(w.widget.windowHandle());
  w.widget.windowHandle()->close();  // through the platform, as its close request
  EXPECT_TRUE(closing.seen);
  EXPECT_FALSE(w.widget.isVisible());
  qApp->removeEventFilter(&closing);
}

// A box that asks the user something during the hold (a modal dialog with
// its own event loop) takes the user's click: it can be answered.
TEST(UserInputHold, AModalBoxOpenedDuringItTakesTheUsersInput) {
  Window w;
  UserInputHold hold;
  QDialog box(&w.widget);
  auto* ok = new QPushButton(QStringLiteral("OK"), &box);
  QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
  QTimer::singleShot(50, &box, [&] { QTest::mouseClick(ok, Qt::LeftButton); });
  QTimer::singleShot(5000, &box, &QDialog::reject);  // a fault must not hang the test
  EXPECT_EQ(box.exec(), QDialog::Accepted);
  // The window under it still drops what the user does.
  QTest::mouseClick(w.button, Qt::LeftButton);
  EXPECT_EQ(w.clicks, 0);
}

// Once the main window is closed the program only waits to be back in its
// event loop: no box opens in the way (a question's answer is No), and boxes
// open again once that end is called off.
TEST(ProgramEnding, NoBoxOpensOnceTheProgramEnds) {
  Window w;
  int shown = 0;
  QTimer answer;  // answers a box that opens, as the user would
  QObject::connect(&answer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      ++shown;
      box->done(QMessageBox::Yes);
    }
  });
  answer.start(20);
  SetProgramEnding(true);
  EXPECT_EQ(ShowPlainBox(&w.widget, QMessageBox::Question, QStringLiteral("Quillon"), QStringLiteral("Sure?"),
                         QMessageBox::Yes | QMessageBox::No),
            QMessageBox::NoButton);
  {
    UserInputHold hold;  // also while the thread talks to the module
    EXPECT_FALSE(BoxMayOpen());
  }
  EXPECT_EQ(shown, 0);
  SetProgramEnding(false);
  EXPECT_EQ(ShowPlainBox(&w.widget, QMessageBox::Question, QStringLiteral("Quillon"), QStringLiteral("Sure?"),
                         QMessageBox::Yes | QMessageBox::No),
            QMessageBox::Yes);
  EXPECT_EQ(shown, 1);
}

}  // namespace

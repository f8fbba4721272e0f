// What the user did just before a box opened, as the window system delivers
// it (Xvfb, Qt's xcb platform, openbox): run through run_under_x11.sh.
//
// The program is busy as the input comes: the user-interface thread (the
// test's own, which runs the program's windows) sleeps while the test's X
// client makes the input, so the input waits in the program's queue as it
// does while a handler takes its time before its box, or while the process
// is stopped; then the event loop goes on and takes it in its order. The
// first click starts the handler; the rest is still waiting when its box is
// about to open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "CustomDlg.h"
#include "FakeClock.h"
#include "InputHold.h"
#include "MainDlgFixture.h"
#include "PlainText.h"
#include "QuillonApp.h"
#include "TreeCtrlX.h"
#include "X11Client.h"

namespace {

constexpr uint32_t kReturnKey = 0xff0d;
const char* const kCommandFile = "Mine\r\n\t;AT+CSQ\r\n\t;AT+CGMI\r\n";

// Answers every box that opens, as the user does after a moment, and notes
// its text.
class BoxAnswers {
 public:
  explicit BoxAnswers(QMessageBox::StandardButton answer) : m_answer(answer) {
    QObject::connect(&m_poll, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || box == m_last) return;
      m_last = box;
      asked.push_back(box->text().toStdString());
      QTimer::singleShot(150, box, [box, a = m_answer] { box->done(a); });
    });
    m_poll.start(20);
  }
  std::vector<std::string> asked;

 private:
  QMessageBox::StandardButton m_answer;
  QTimer m_poll;
  QPointer<QMessageBox> m_last;
};

// Runs the event loop until no box has been open for a second (bounded).
void Settle() {
  QElapsedTimer calm, all;
  calm.start();
  all.start();
  while (calm.elapsed() < 1000 && all.elapsed() < 30000) {
    QTest::qWait(20);
    if (QApplication::activeModalWidget()) calm.restart();
  }
}

// The thread is busy with something else while the user clicks two
// buttons; then a box opens (through the program's one door to boxes). The
// clicks are dropped, as a modal box swallows what comes under it: handled
// before the box, they would run inside whatever opens it.
TEST(Boxes, ClicksQueuedBeforeABoxOpensAreDropped) {
  QWidget window;
  window.setWindowTitle(QStringLiteral("clicks"));
  auto* first = new QPushButton(QStringLiteral("First"), &window);
  auto* second = new QPushButton(QStringLiteral("Second"), &window);
  first->setGeometry(10, 10, 100, 30);
  second->setGeometry(120, 10, 100, 30);
  window.resize(240, 60);
  int handled = 0;
  for (QPushButton* b : {first, second}) QObject::connect(b, &QPushButton::clicked, [&] { ++handled; });
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QTest::qWait(300);  // placed by the window manager
  const WidgetSpot a = SpotIn(first, first->rect().center()), b = SpotIn(second, second->rect().center());
  XClient x;
  ASSERT_TRUE(x.Ok());
  const int droppedBefore = UserInputHold::Dropped();
  x.Click(a.window, a.local, a.global);
  x.Click(b.window, b.local, b.global);
  x.Sync();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // busy: the clicks wait in the queue
  BoxAnswers boxes(QMessageBox::Ok);
  ShowPlainBox(&window, QMessageBox::Warning, QStringLiteral("Quillon"), QStringLiteral("Something to say"));
  EXPECT_EQ(boxes.asked, (std::vector<std::string>{"Something to say"}));
  EXPECT_EQ(handled, 0);
  EXPECT_GE(UserInputHold::Dropped() - droppedBefore, 4);  // two presses, two releases
  // What the user does afterwards goes through.
  x.Click(b.window, b.local, b.global);
  EXPECT_TRUE(WaitUntil([&] { return handled == 1; }, 5000));
}

class BoxInputX11 : public MainDlgFixture {
 protected:
  void SetUp() override {
    MainDlgFixture::SetUp();
    ASSERT_TRUE(x.Ok());
    QDir().mkpath(services.dataFolder);
    QFile f(CommandFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kCommandFile);
  }
  QString CommandFile() const { return services.dataFolder + "ATCommands_Custom0.txt"; }
  QByteArray CommandFileNow() const {
    QFile f(CommandFile());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  // The main window shown and connected to the module.
  void Connect() {
    ASSERT_NO_FATAL_FAILURE(StartModule("cellular"));
    MakeDialog();
    dlg->m_pDisconnectClock = &clock;
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    dlg->m_btnConnect->click();
    ASSERT_TRUE(dlg->m_bConnected.load());
  }
  // The terminal shown and active, its tree focused on command.
  void OpenTerminalOn(const char* command) {
    dlg->m_btnAtTerminal->click();
    term = dlg->m_pCustomDlg;
    ASSERT_TRUE(term && term->isVisible());
    QTest::qWait(300);  // mapped and placed by the window manager
    term->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(term));
    CTreeCtrlX* tree = term->CommandTree();
    const QList<QTreeWidgetItem*> found =
        tree->findItems(QLatin1String(command), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    tree->setCurrentItem(found.front());
    tree->setFocus();
  }
  // The phonebook shown with the SIM's entries listed and #3 picked.
  void OpenPhonebookOnEntry3() {
    dlg->m_btnPhonebook->click();
    QTest::qWait(300);  // mapped and placed by the window manager
    phonebook = TopLevelNamed("CPhonebookDlg");
    ASSERT_TRUE(phonebook && phonebook->isVisible());
    list = phonebook->findChild<QTableWidget*>(QStringLiteral("m_list"));
    ButtonOf("CPhonebookDlg", "m_btnGetList")->click();
    ASSERT_TRUE(list && list->rowCount() == 7);  // 1, 2, 3, 4, 5, 7, 12
    const WidgetSpot row3 = SpotOfRow(2);
    x.Click(row3.window, row3.local, row3.global);
    x.Click(row3.window, row3.local, row3.global);
    ASSERT_TRUE(WaitUntil([&] { return ButtonOf("CPhonebookDlg", "m_btnDeleteSel")->isEnabled(); }));
    sentBefore = sim->Commands().size();
  }
  WidgetSpot SpotOfRow(int row) const {
    return SpotIn(list->viewport(), list->visualRect(list->model()->index(row, 0)).center());
  }
  // What the module was sent since the phonebook was ready.
  std::vector<std::string> SentSince() const {
    const std::vector<std::string> all = sim->Commands();
    return {all.begin() + static_cast<std::ptrdiff_t>(sentBefore), all.end()};
  }

  // The user's input while the program is busy; it goes on afterwards.
  void WhileBusy(const std::function<void()>& input) {
    input();
    x.Sync();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  void DoubleClick(const WidgetSpot& s) {
    x.Click(s.window, s.local, s.global);
    x.Click(s.window, s.local, s.global);
  }

  XClient x;
  FakeClock clock;
  CCustomDlg* term = nullptr;
  QWidget* phonebook = nullptr;
  QTableWidget* list = nullptr;
  size_t sentBefore = 0;
};

// A double-click on the tree's Delete (a bouncing mouse button): one
// question, one command deleted, the program goes on.
TEST_F(BoxInputX11, ADoubleClickOnTheTreesDeleteAsksOnceAndDeletesOneCommand) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_NO_FATAL_FAILURE(OpenTerminalOn("AT+CSQ"));
  BoxAnswers boxes(QMessageBox::Yes);
  WhileBusy([&] { DoubleClick(SpotOfButton("CCustomDlg", "m_btnDelete")); });
  Settle();
  EXPECT_EQ(boxes.asked, (std::vector<std::string>{"Are you sure to delete the selected item?\n\n>>>   AT+CSQ"}));
  EXPECT_EQ(CommandFileNow().toStdString(), "Mine\r\n\t;AT+CGMI\r\n");
  EXPECT_EQ(term->CommandTree()->findItems(QStringLiteral("AT+CGMI"), Qt::MatchRecursive).size(), 1);
}

// Enter typed ahead for the toolbar's question, with the tree focused on a
// command: the question is asked, and nothing is sent to the module.
TEST_F(BoxInputX11, EnterTypedAheadForClearTheViewSendsNothing) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_NO_FATAL_FAILURE(OpenTerminalOn("AT+CGMI"));
  WaitQuiet(300);
  const size_t before = sim->Commands().size();
  BoxAnswers boxes(QMessageBox::No);
  const WidgetSpot clear = SpotOfToolAction(term, "m_wndToolBar", "actionClearView");
  ASSERT_NE(clear.window, 0u);
  WhileBusy([&] {
    x.Click(clear.window, clear.local, clear.global);
    x.Key(clear.window, kReturnKey);
  });
  Settle();
  WaitQuiet(500);
  EXPECT_EQ(boxes.asked, (std::vector<std::string>{"Do you want to clear the Log View?"}));
  EXPECT_EQ(sim->Commands().size(), before) << sim->Commands().back();
}

// #3 picked; Delete Sel. double-clicked, or clicked and then row #5
// double-clicked before its question opens: one question, naming #3, and
// #3 alone deleted.
struct PhonebookInput {
  const char* name;
  std::vector<int> rowsClickedAfterDelete;  // -1: Delete Sel. again
};
void PrintTo(const PhonebookInput& p, std::ostream* os) { *os << p.name; }

class PhonebookDelete : public BoxInputX11, public ::testing::WithParamInterface<PhonebookInput> {};

TEST_P(PhonebookDelete, AsksOnceAndDeletesTheEntryItNames) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_NO_FATAL_FAILURE(OpenPhonebookOnEntry3());
  BoxAnswers boxes(QMessageBox::Yes);
  const WidgetSpot del = SpotOfButton("CPhonebookDlg", "m_btnDeleteSel");
  WhileBusy([&] {
    x.Click(del.window, del.local, del.global);
    for (const int row : GetParam().rowsClickedAfterDelete) {
      const WidgetSpot s = row < 0 ? del : SpotOfRow(row);
      x.Click(s.window, s.local, s.global);
    }
  });
  Settle();
  WaitQuiet(500);
  EXPECT_EQ(boxes.asked, (std::vector<std::string>{"Are you Sure to delete\r\nthe entry #3: +393401112223"}));
  std::vector<std::string> writes;
  for (const std::string& c : SentSince())
    if (c.rfind("AT+CPBW", 0) == 0) writes.push_back(c);
  EXPECT_EQ(writes, (std::vector<std::string>{"AT+CPBW=3"}));
}

INSTANTIATE_TEST_SUITE_P(Inputs, PhonebookDelete,
                         ::testing::Values(PhonebookInput{"DoubleClickOnDeleteSel", {-1}},
                                           PhonebookInput{"Row5DoubleClickedBeforeTheQuestion", {4, 4}}),
                         [](const ::testing::TestParamInfo<PhonebookInput>& i) { return std::string(i.param.name); });

// In the phonebook's entry editor (a modal window) OK is double-clicked with
// a number that has a letter: one warning, and the editor stays open.
TEST_F(BoxInputX11, ADoubleClickOnTheEntryEditorsOkWithABadNumberWarnsOnce) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_NO_FATAL_FAILURE(OpenPhonebookOnEntry3());
  BoxAnswers boxes(QMessageBox::Ok);
  QPointer<QDialog> editor;
  QElapsedTimer calm;  // since the editor was last seen under no box
  QTimer drive;  // runs inside the editor's own event loop
  QObject::connect(&drive, &QTimer::timeout, [&] {
    auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!editor && modal && modal->objectName() == QLatin1String("CAddPbEntryDlg")) {
      editor = modal;
      QTest::qWait(300);  // mapped and placed by the window manager
      editor->findChild<QLineEdit*>(QStringLiteral("m_wndNumber"))->setText(QStringLiteral("06x2345678"));
      WhileBusy([&] { DoubleClick(SpotOfButton("CAddPbEntryDlg", "m_btnOk")); });
      calm.start();
    } else if (editor) {
      if (modal != editor) calm.restart();
      if (calm.elapsed() > 1000) editor->reject();
    }
  });
  drive.start(20);
  QTimer bound;  // a fault must not hang the test
  bound.setSingleShot(true);
  QObject::connect(&bound, &QTimer::timeout, [&] {
    if (editor) editor->reject();
  });
  bound.start(20000);
  ButtonOf("CPhonebookDlg", "m_btnAddEntry")->click();  // returns once the editor is closed
  ASSERT_TRUE(editor.isNull() || !editor->isVisible());
  EXPECT_EQ(boxes.asked, (std::vector<std::string>{"The telephone number must not have letters"}));
  EXPECT_TRUE(SentSince().empty()) << SentSince().front();
}

// The main window's close comes with the double-click on the tree's Delete:
// the program ends, no question in the way, nothing deleted.
TEST_F(BoxInputX11, ACloseThatComesWithADoubleClickOnDeleteEndsTheProgramWithNothingDeleted) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_NO_FATAL_FAILURE(OpenTerminalOn("AT+CSQ"));
  BoxAnswers boxes(QMessageBox::Yes);
  EndProgramWith(*dlg);
  store.writes.clear();
  const auto mainWindow = static_cast<xcb_window_t>(dlg->winId());
  QTimer::singleShot(0, dlg.get(), [&] {
    WhileBusy([&] {
      DoubleClick(SpotOfButton("CCustomDlg", "m_btnDelete"));
      x.CloseRequest(mainWindow);
    });
  });
  QTimer bound;  // a lost close must not hang the test
  bound.setSingleShot(true);
  QObject::connect(&bound, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
  bound.start(20000);
  EXPECT_EQ(qApp->exec(), 0) << "the close was lost";
  EXPECT_TRUE(dlg->IsClosing());
  EXPECT_TRUE(boxes.asked.empty()) << boxes.asked.front();
  EXPECT_EQ(CommandFileNow().toStdString(), kCommandFile);
  EXPECT_FALSE(store.writes.empty()) << "the settings were not written";
}

}  // namespace

int main(int argc, char** argv) { return RunX11Tests(argc, argv); }

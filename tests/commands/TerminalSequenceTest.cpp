// Sequencing and looping in the AT terminal: started and stopped from the
// tree's menu, the run state in the tree's flags, the menu, the busy
// refusals and the run pictures; the run ends with the window; and a
// sequence over the simulated module.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <functional>
#include <filesystem>
#include <fstream>
#include <thread>

#include "CommandFiles.h"
#include "CustomDlg.h"
#include "ModemSim.h"
#include "ScrollEdit.h"
#include "SequenceDriver.h"
#include "SimChannel.h"
#include "ShownTerminal.h"
#include "TerminalFakes.h"
#include "TreeCtrlX.h"

namespace fs = std::filesystem;

namespace {

fs::path TestDir(const char* kind) {
  return fs::temp_directory_path() / (std::string(kind) + "_" + std::to_string(::getpid()) + "_" +
                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
}

QTreeWidgetItem* Top(CTreeCtrlX* tree, const char* text) {
  for (int i = 0; i < tree->topLevelItemCount(); ++i)
    if (tree->topLevelItem(i)->text(0) == QLatin1String(text)) return tree->topLevelItem(i);
  return nullptr;
}

// The menu opened on an item's label, then one of its commands.
void Menu(CTreeCtrlX* tree, QTreeWidgetItem* item, int command) {
  ASSERT_NE(item, nullptr);
  tree->scrollToItem(item);
  const QRect r = tree->visualItemRect(item);
  ASSERT_TRUE(tree->PrepareMenu(QPoint(r.left() + 4, r.center().y())));
  tree->RunMenuCommand(command);
}

struct TerminalSequence : ::testing::Test {
  FakeClock clock;
  FixedLocalClock localClock;
  FakeHost host;
  FakePrompt prompt;
  SharedTestChannel ch{&clock};
  fs::path dir = TestDir("terminal_sequence");
  std::unique_ptr<CCustomDlg> dlg;

  void SetUp() override {
    fs::remove_all(dir);
    fs::create_directories(dir);
    host.dataFolder = dir.string();
    host.channel = ch.channel;
    host.connected = true;
    std::ofstream(dir / kCustomFileNames[0], std::ios::binary)
        << "Run [300ms]\r\n\t;AT+A\r\n\t;AT+B\r\nNext\r\n\t;AT+C\r\n";
    dlg = std::make_unique<CCustomDlg>(host, &prompt, &clock, &localClock);
    dlg->show();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    dlg.reset();
    fs::remove_all(dir);
  }
  CTreeCtrlX* Tree() const { return dlg->CommandTree(); }
  CSequenceDriver* Driver() const { return dlg->Sequencer(); }
  void ExpectAtRest() {
    EXPECT_FALSE(Tree()->m_bSequencing);
    EXPECT_FALSE(Tree()->m_bLooping);
    EXPECT_FALSE(dlg->SequenceBusy());
    EXPECT_FALSE(Driver()->SequencePicture()->isVisible());
    EXPECT_FALSE(Driver()->LoopPicture()->isVisible());
    EXPECT_EQ(Driver()->ArmedInterval(), -1);
  }
};

TEST_F(TerminalSequence, ARunFromTheMenuShowsItsStateEverywhereUntilItIsStopped) {
  ExpectAtRest();
  QTreeWidgetItem* run = Top(Tree(), "Run [300ms]");
  Tree()->setFocus();
  Menu(Tree(), run, kCmdStartSequencing);
  QCoreApplication::processEvents();  // the first command goes at once
  EXPECT_EQ(ch.dev().TakeSent(), "AT+A\r");
  EXPECT_EQ(dlg->focusWidget(), Tree());  // the step leaves the focus where it was

  EXPECT_TRUE(Tree()->m_bSequencing);
  EXPECT_FALSE(Tree()->m_bLooping);
  EXPECT_TRUE(dlg->SequenceBusy());
  EXPECT_TRUE(Driver()->SequencePicture()->isVisible());
  EXPECT_FALSE(Driver()->LoopPicture()->isVisible());
  // Settle and the group's pause, less the time the step took.
  EXPECT_LE(Driver()->ArmedInterval(), 100 + 300);
  EXPECT_GT(Driver()->ArmedInterval(), 300);

  // The menu offers only the matching stop; the insert buttons refuse.
  const QRect r = Tree()->visualItemRect(run);
  ASSERT_TRUE(Tree()->PrepareMenu(QPoint(r.left() + 4, r.center().y())));
  const TreeMenuState menu = Tree()->MenuState();
  EXPECT_TRUE(menu.Find(kCmdStopSequencing)->enabled);
  EXPECT_FALSE(menu.Find(kCmdStartSequencing)->enabled);
  EXPECT_FALSE(menu.Find(kCmdStartLooping)->enabled);
  EXPECT_FALSE(menu.Find(kCmdStopLooping)->enabled);
  QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("m_btnInsEsc")), Qt::LeftButton);
  EXPECT_EQ(prompt.messages, std::vector<std::string>{"not possible to push this button while sequencing/looping"});

  Menu(Tree(), run, kCmdStopSequencing);
  ExpectAtRest();
  QCoreApplication::processEvents();
  EXPECT_EQ(ch.dev().TakeSent(), "");
}

TEST_F(TerminalSequence, ALoopShowsTheLoopPictureAndEndsWhenTheWindowCloses) {
  Menu(Tree(), Top(Tree(), "Run [300ms]"), kCmdStartLooping2);  // "2 items": Run and Next
  QCoreApplication::processEvents();
  EXPECT_EQ(ch.dev().TakeSent(), "AT+A\r");
  EXPECT_TRUE(Tree()->m_bSequencing);
  EXPECT_TRUE(Tree()->m_bLooping);
  EXPECT_TRUE(Driver()->LoopPicture()->isVisible());
  EXPECT_FALSE(Driver()->SequencePicture()->isVisible());
  EXPECT_EQ(Driver()->Runner().GroupCount(), 2);

  dlg->close();
  EXPECT_EQ(host.closed, 1);
  EXPECT_FALSE(Tree()->m_bSequencing);
  EXPECT_FALSE(Tree()->m_bLooping);
  EXPECT_FALSE(dlg->SequenceBusy());
  EXPECT_EQ(Driver()->ArmedInterval(), -1);
}

// The window system's right-click at pos of the tree's viewport: the press
// and release, then the context-menu event; the menu that opens is walked
// along path (an entry's text, then one of its sub-menu's) and the last
// entry chosen with Enter. The texts of the first menu are kept in shown.
void RightClickAndChoose(CTreeCtrlX* tree, QPoint pos, const QStringList& path, QStringList* shown) {
  QWidget* viewport = tree->viewport();
  QTest::mouseClick(viewport, Qt::RightButton, {}, pos);
  int step = 0, tries = 0;
  QTimer walk;
  walk.setInterval(5);
  QObject::connect(&walk, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (++tries > 400 && menu) {  // the entry is not there: the menu goes, nothing is chosen
      menu->close();
      return;
    }
    if (!menu || step >= path.size()) return;
    if (step == 0 && shown->isEmpty())
      for (QAction* a : menu->actions()) shown->push_back(a->text());
    for (QAction* a : menu->actions()) {
      if (a->text() != path[step] || !a->isEnabled()) continue;
      menu->setActiveAction(a);
      QTest::keyClick(menu, Qt::Key_Return);
      ++step;
      return;
    }
  });
  walk.start();
  QContextMenuEvent e(QContextMenuEvent::Mouse, pos, viewport->mapToGlobal(pos));
  QCoreApplication::sendEvent(viewport, &e);
  walk.stop();
}

// A right-click beside a short label opens the menu on that row without
// selecting it: every entry acts on the item the menu names, a run starts
// from that group, however the selection stands.
TEST_F(TerminalSequence, TheMenuOpenedBesideALabelActsOnTheGroupItNames) {
  std::ofstream(dir / kCustomFileNames[0], std::ios::binary)
      << "Status [250ms]\r\n\t;AT+CSQ\r\n\t;AT+CREG?\r\n\t;AT+CFUN=0\r\n"
         "Other\r\n\t;AT+CGMI\r\n\t;AT+CGMM\r\nLast\r\n\t;AT+CGSN\r\n";
  ASSERT_TRUE(dlg->LoadCommandTree());
  CTreeCtrlX* tree = Tree();
  QTreeWidgetItem* status = Top(tree, "Status [250ms]");
  QTreeWidgetItem* other = Top(tree, "Other");
  QTreeWidgetItem* last = Top(tree, "Last");
  ASSERT_TRUE(status && other && last);
  const QRect s = tree->visualItemRect(status);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(s.left() + 8, s.center().y()));
  ASSERT_EQ(tree->Selected(), status);
  const QRect o = tree->visualItemRect(other);
  const QPoint beside(o.left() + QFontMetrics(tree->font()).horizontalAdvance(QStringLiteral("Other")) + 40,
                      o.center().y());
  ASSERT_LT(beside.x(), std::min(o.right(), tree->viewport()->width()));

  const CommandNode* otherFirst = CTreeCtrlX::NodeOf(other->child(0));
  const CommandNode* lastFirst = CTreeCtrlX::NodeOf(last->child(0));
  struct Row {
    QStringList path;
    bool looping;
    int groups;
  } rows[] = {
      {{QStringLiteral("start sequencing \"Other\"")}, false, 1},
      {{QStringLiteral("start looping \"Other\"")}, true, 1},
      {{QStringLiteral("start sequencing n items"), QStringLiteral("2 items")}, false, 2},
      {{QStringLiteral("start looping n items"), QStringLiteral("2 items")}, true, 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.path.join(" / ").toStdString());
    QStringList shown;
    RightClickAndChoose(tree, beside, r.path, &shown);
    EXPECT_TRUE(shown.contains(QStringLiteral("start sequencing \"Other\"")))
        << shown.join(", ").toStdString();
    QCoreApplication::processEvents();  // the first command goes at once
    EXPECT_EQ(ch.dev().TakeSent(), "AT+CGMI\r");
    EXPECT_EQ(tree->Selected(), status);
    const CSequenceRunner& run = Driver()->Runner();
    EXPECT_EQ(tree->m_bLooping, r.looping);
    EXPECT_EQ(run.GroupCount(), r.groups);
    EXPECT_EQ(run.GroupFirst(0), otherFirst);
    if (r.groups == 2) {
      EXPECT_EQ(run.GroupFirst(1), lastFirst);
    }
    dlg->StopLooping();
    ExpectAtRest();
  }

  // The other entries take the same item: "disable" beside Other disables
  // Other, and Status keeps its state and its selection.
  QStringList shown;
  RightClickAndChoose(tree, beside, {QStringLiteral("disable \"Other\"")}, &shown);
  EXPECT_TRUE(CTreeCtrlX::NodeOf(other)->data.bDisabled);
  EXPECT_FALSE(CTreeCtrlX::NodeOf(status)->data.bDisabled);
  EXPECT_EQ(tree->Selected(), status);
  EXPECT_EQ(ch.dev().TakeSent(), "");
}

TEST_F(TerminalSequence, ThePicturesFitBesideTheCheckBoxesAtTheSmallestSize) {
  dlg->resize(dlg->minimumSize());
  QCoreApplication::processEvents();
  const QRect boxes = dlg->findChild<QWidget*>(QStringLiteral("m_chkHexView"))->geometry();
  for (CRunPicture* p : {Driver()->SequencePicture(), Driver()->LoopPicture()}) {
    EXPECT_EQ(p->size(), p->sizeHint()) << p->Caption().toStdString();
    EXPECT_LT(p->geometry().right(), boxes.left()) << p->Caption().toStdString();
    EXPECT_LT(p->geometry().bottom(), Tree()->geometry().top());
    EXPECT_GE(p->geometry().left(), 0);
  }
}

// Runs the event loop until done() holds (bounded: the module is real).
bool Until(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
  return true;
}

TEST(TerminalSequenceEndToEnd, ASequenceReachesTheModuleInOrderAndItsAnswersAreShown) {
  modemsim::ModemSim sim;
  ASSERT_TRUE(sim.Start());
  sim.SetAnswer("AT+CGMM", "QM-200");
  sim.SetAnswer("AT+CSQ", "+CSQ: 17,99");
  auto channel = OpenSimChannel(sim.SlavePath());
  ASSERT_TRUE(channel->IsOpen());

  const fs::path dir = TestDir("terminal_sequence_e2e");
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / kCustomFileNames[0], std::ios::binary)
      << "Check [10ms]\r\n\t;AT+CGMM\r\n\t;# not sent\r\n\t;AT+CSQ [20ms]\r\n";
  ShownTerminal term(channel, dir.string());
  std::unique_ptr<CCustomDlg>& dlg = term.dlg;

  CTreeCtrlX* tree = dlg->CommandTree();
  Menu(tree, Top(tree, "Check [10ms]"), kCmdStartSequencing);
  const bool ended = Until([&] { return !dlg->SequenceBusy(); }, 5000);
  const bool shown = Until([&] { return dlg->TextPane()->toPlainText().contains("+CSQ: 17,99"); }, 5000);
  term.StopReceiving();

  EXPECT_TRUE(ended);
  EXPECT_TRUE(shown);
  EXPECT_EQ(sim.Commands(), (std::vector<std::string>{"AT+CGMM", "AT+CSQ"}));
  EXPECT_FALSE(tree->m_bSequencing);
  dlg.reset();
  fs::remove_all(dir);
}

// Counts the times text occurs in s.
size_t Occurrences(const std::string& s, const std::string& text) {
  size_t n = 0;
  for (size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + text.size())) ++n;
  return n;
}

// The user types in the command line while a loop runs on its timer: every
// command, the loop's and the typed ones, reaches the module whole. A step
// that comes between two keys (made sure of in half of the rounds) must
// neither take the typed start with it nor leave the rest to go out alone.
TEST(TerminalSequenceEndToEnd, TypedCommandsAndALoopReachTheModuleWholeCommandByCommand) {
  modemsim::ModemSim sim;
  ASSERT_TRUE(sim.Start());
  auto channel = OpenSimChannel(sim.SlavePath());
  ASSERT_TRUE(channel->IsOpen());

  const fs::path dir = TestDir("terminal_sequence_typing");
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / kCustomFileNames[0], std::ios::binary) << "Status [20ms]\r\n\t;AT+CREG?\r\n";
  ShownTerminal term(channel, dir.string());
  std::unique_ptr<CCustomDlg>& dlg = term.dlg;
  CEnterEdit* edit = dlg->CommandEdit();

  CTreeCtrlX* tree = dlg->CommandTree();
  Menu(tree, Top(tree, "Status [20ms]"), kCmdStartLooping);
  ASSERT_TRUE(tree->m_bLooping);
  edit->setFocus();
  auto loopCommands = [&] { return Occurrences(sim.Received(), "AT+CREG?\r"); };
  auto pause = [](int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
  };

  int typed = 0;
  for (int round = 0; round < 16; ++round) {
    QTest::keyClicks(edit, "AT");
    if (round % 2 == 0) {
      // A step between "AT" and the rest.
      const size_t before = loopCommands();
      ASSERT_TRUE(Until([&] { return loopCommands() > before; }, 3000)) << round;
    } else {
      pause(round * 5 % 37);
    }
    QTest::keyClicks(edit, "I");
    pause(round * 7 % 23);
    QTest::keyClicks(edit, "1");
    QTest::keyClick(edit, Qt::Key_Return);
    ++typed;
    pause(round * 11 % 29);
  }
  Menu(tree, Top(tree, "Status [20ms]"), kCmdStopLooping);
  // The last command typed goes out after everything else.
  QTest::keyClicks(edit, "ATI9");
  QTest::keyClick(edit, Qt::Key_Return);
  ASSERT_TRUE(sim.WaitForReceived("ATI9\r", 3000));
  term.StopReceiving();

  // Command by command: each is whole, nothing stray before or between.
  const std::string received = sim.Received();
  std::vector<std::string> commands;
  size_t start = 0;
  for (size_t cr = received.find('\r'); cr != std::string::npos; cr = received.find('\r', start)) {
    commands.push_back(received.substr(start, cr - start));
    start = cr + 1;
  }
  EXPECT_EQ(start, received.size()) << "bytes after the last command";
  int ati1 = 0, creg = 0;
  for (const std::string& c : commands) {
    if (c == "ATI1")
      ++ati1;
    else if (c == "AT+CREG?")
      ++creg;
    else if (c != "ATI9")
      ADD_FAILURE() << "sent as \"" << c << "\"";
  }
  EXPECT_EQ(ati1, typed);
  EXPECT_GE(creg, 8);
  EXPECT_EQ(commands.back(), "ATI9");
  EXPECT_TRUE(edit->toPlainText().isEmpty());
  dlg.reset();
  fs::remove_all(dir);
}

}  // namespace

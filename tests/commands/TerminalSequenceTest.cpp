// Sequencing and looping in the AT terminal: started and stopped from the
// tree's menu, the run state in the tree's flags, the menu, the busy
// refusals and the run pictures; the run ends with the window; and a
// sequence over the simulated module.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QThread>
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

}  // namespace

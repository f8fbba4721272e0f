// The command tree in the AT terminal: loaded at start with the host's hidden
// files and Custom Only, the Add New, Delete and Custom Only buttons with
// their refusals during a run, and a tree command over the simulated module.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "CommandFiles.h"
#include "CustomDlg.h"
#include "ModemSim.h"
#include "ScrollEdit.h"
#include "SimChannel.h"
#include "ShownTerminal.h"
#include "TerminalFakes.h"
#include "TreeCtrlX.h"

namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

// Binary mode keeps the "\r\n" line ends, so a test can compare the stored bytes exactly. A file
// that cannot be opened reads as an empty string and raises no error.
std::string ReadAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The fakes are declared before dlg. Members are destroyed in reverse order, so the dialog goes
// first even without TearDown, and it never outlives the host, prompt and clocks it was given.
struct TerminalTree : ::testing::Test {
  FakeClock clock;
  FixedLocalClock localClock;
  FakeHost host;
  FakePrompt prompt;
  fs::path dir;
  std::unique_ptr<CCustomDlg> dlg;

  // The folder name holds the process id and the test name, so test processes running side by side
  // do not share files. Only the base file is written here. The dialog is left to Make(), so a
  // test can set the host's fields first.
  void SetUp() override {
    dir = fs::temp_directory_path() / ("commands_terminal_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    host.dataFolder = dir.string();
    std::ofstream(dir / kBaseFileName, std::ios::binary) << "<B>Base\r\n;Group\r\n;;AT+CSQ\r\n";
  }
  // The dialog is destroyed before its folder is removed, so it no longer works on files there
  // when they go.
  void TearDown() override {
    dlg.reset();
    fs::remove_all(dir);
  }
  void Make() {
    dlg = std::make_unique<CCustomDlg>(host, &prompt, &clock, &localClock);
    dlg->show();
    QCoreApplication::processEvents();
  }
  CTreeCtrlX* Tree() const { return dlg->CommandTree(); }
  // Gives the first root whose text matches exactly, or nullptr, which the tests use to show that
  // a file was left out. Tests call it again after a toggle that can rebuild the tree and do not
  // keep the old pointer.
  QTreeWidgetItem* Top(const char* text) const {
    for (int i = 0; i < Tree()->topLevelItemCount(); ++i)
      if (Tree()->topLevelItem(i)->text(0) == QLatin1String(text)) return Tree()->topLevelItem(i);
    return nullptr;
  }
  QPushButton* Button(const char* name) const { return dlg->findChild<QPushButton*>(QLatin1String(name)); }
  std::string File(int f) const { return ReadAll(dir / kCustomFileNames[f]); }
};

TEST_F(TerminalTree, LoadedAtStartWithTheHostsHiddenFilesAndCustomOnly) {
  // Both settings have to stand in the host before Make(), because this test is about what the
  // dialog reads from it while starting.
  host.hidden[1] = true;
  host.customOnly = true;
  Make();
  EXPECT_NE(Top("File 0 Test 0"), nullptr);
  EXPECT_EQ(Top("File 1 Test 0"), nullptr);
  EXPECT_NE(Top("File 2 Test 0"), nullptr);
  EXPECT_EQ(Top("Base"), nullptr);
  // A hidden file is not even created, although the two shown files, missing as well, were filled
  // with their default roots.
  EXPECT_FALSE(fs::exists(dir / kCustomFileNames[1]));
  EXPECT_TRUE(Button("m_chkCustomOnly")->isChecked());
}

TEST_F(TerminalTree, AddNewStoresTheCommandLineAndRefusesDuringARun) {
  Make();
  Top("File 0 Test 0")->setExpanded(true);
  Tree()->setCurrentItem(Top("File 0 Test 0"));
  dlg->CommandEdit()->SetBytes("AT+CSQ");
  // While the terminal is busy, the click must end in the message alone: the root keeps its four
  // default commands.
  dlg->SetSequenceBusy(true);
  QTest::mouseClick(Button("m_btnAddNew"), Qt::LeftButton);
  EXPECT_EQ(prompt.messages, std::vector<std::string>{"not possible to insert new item while sequencing/looping"});
  EXPECT_EQ(Top("File 0 Test 0")->childCount(), 4);
  dlg->SetSequenceBusy(false);
  // The command line was not set again, so this click also shows that the refusal left its text in
  // place. Four default commands and the new one make five.
  QTest::mouseClick(Button("m_btnAddNew"), Qt::LeftButton);
  EXPECT_EQ(Top("File 0 Test 0")->childCount(), 5);
  EXPECT_NE(File(0).find("\t;<b>AT+CSQ\r\n"), std::string::npos);
  // A character without a byte of its own is not stored as '?'.
  prompt.messages.clear();
  const std::string before = File(0);
  // "Ł" is U+0141, beyond U+00FF where Latin-1 ends, so the whole command is refused and the
  // message names the character. Both the tree and the file must stay as they were after the first
  // Add New.
  dlg->CommandEdit()->setPlainText(QString::fromUtf8("AT+CPBW=1,\"Łukasz\""));
  QTest::mouseClick(Button("m_btnAddNew"), Qt::LeftButton);
  EXPECT_EQ(prompt.messages,
            std::vector<std::string>{"The command was not added: \"Ł\" (U+0141) is not a Latin-1 character."});
  EXPECT_EQ(Top("File 0 Test 0")->childCount(), 5);
  EXPECT_EQ(File(0), before);
}

TEST_F(TerminalTree, DeleteRemovesTheSelectedCommandAndRefusesDuringARun) {
  Make();
  // This pointer is used again after the deletion, so the test relies on the command being taken
  // out in place, without the root being rebuilt.
  QTreeWidgetItem* root = Top("File 1 Test 0");
  root->setExpanded(true);
  Tree()->setCurrentItem(root->child(0));
  dlg->SetSequenceBusy(true);
  QTest::mouseClick(Button("m_btnDelete"), Qt::LeftButton);
  EXPECT_EQ(prompt.messages, std::vector<std::string>{"not possible to delete item while sequencing/looping"});
  EXPECT_EQ(root->childCount(), 4);
  dlg->SetSequenceBusy(false);
  QTest::mouseClick(Button("m_btnDelete"), Qt::LeftButton);
  EXPECT_EQ(root->childCount(), 3);
  // The default commands are AT, AT+CGMM, AT+CGMR and AT+COPS?. Child 0 was AT, so the other three
  // remain, in order and still bold.
  EXPECT_EQ(File(1), "<B>File 1 Test 0\r\n\t;<b>AT+CGMM\r\n\t;<b>AT+CGMR\r\n\t;<b>AT+COPS?\r\n");
}

TEST_F(TerminalTree, CustomOnlyLeavesTheBaseFileOutAndRefusesDuringARun) {
  Make();
  ASSERT_NE(Top("Base"), nullptr);
  QPushButton* box = Button("m_chkCustomOnly");
  dlg->SetSequenceBusy(true);
  QTest::mouseClick(box, Qt::LeftButton);
  EXPECT_EQ(prompt.messages,
            std::vector<std::string>{"not possible to toggle [Custom Only] while sequencing/looping"});
  // A click flips a checkable button by itself, so a refusal also has to leave it unchecked again.
  // Otherwise the box would disagree with the tree, which still shows Base.
  EXPECT_FALSE(box->isChecked());
  EXPECT_NE(Top("Base"), nullptr);
  dlg->SetSequenceBusy(false);
  QTest::mouseClick(box, Qt::LeftButton);
  // The new state is written to the host and the tree follows at once. The second click has to
  // undo both.
  EXPECT_TRUE(host.customOnly);
  EXPECT_EQ(Top("Base"), nullptr);
  QTest::mouseClick(box, Qt::LeftButton);
  EXPECT_FALSE(host.customOnly);
  EXPECT_NE(Top("Base"), nullptr);
}

TEST_F(TerminalTree, TheTreeFontFollowsGrowAndShrink) {
  Make();
  QFont f = Tree()->font();
  // A fixed start of 12 pixels makes the steps exact: one grow gives 14, then two shrinks give 12
  // and 10. QFontInfo reports the size really used, not just the one requested.
  f.setPixelSize(12);
  Tree()->setFont(f);
  dlg->GrowFont();
  EXPECT_EQ(QFontInfo(Tree()->font()).pixelSize(), 14);
  dlg->ShrinkFont();
  dlg->ShrinkFont();
  EXPECT_EQ(QFontInfo(Tree()->font()).pixelSize(), 10);
}

// Qt's warnings while a test runs.
struct QtWarnings {
  // Seen() is shared by all instances, so it is emptied first and a test does not inherit earlier
  // warnings. Qt takes a plain function pointer here, so the lambda can capture nothing and has to
  // reach the list through a static function.
  QtWarnings() {
    Seen().clear();
    m_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
      // Warnings, critical and fatal messages are kept; debug and info output is dropped, as it
      // would break the tests that expect an empty list.
      if (type != QtDebugMsg && type != QtInfoMsg) Seen().push_back(msg.toStdString());
    });
  }
  // The handler is global to the process, so the previous one is put back when the fixture goes.
  ~QtWarnings() { qInstallMessageHandler(m_previous); }
  static std::vector<std::string>& Seen() {
    static std::vector<std::string> seen;
    return seen;
  }
  QtMessageHandler m_previous;
};

// The label editor of a connected terminal, typed into as the user does.
struct TerminalLabelEdit : ::testing::Test {
  FakeClock clock;
  FixedLocalClock localClock;
  FakeHost host;
  FakePrompt prompt;
  SharedTestChannel ch{&clock};
  fs::path dir;
  std::unique_ptr<CCustomDlg> dlg;
  // As a member it is constructed before SetUp runs, so warnings raised while the dialog is built
  // and shown are collected too.
  QtWarnings warnings;

  void SetUp() override {
    dir = fs::temp_directory_path() / ("commands_label_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    host.dataFolder = dir.string();
    host.channel = ch.channel;
    host.connected = true;
    // Root and first command carry different time markers, so an edit that landed on the wrong
    // line would show up in the file comparison.
    std::ofstream(dir / kCustomFileNames[0], std::ios::binary)
        << "Status [200ms]\r\n\t;AT+CREG? [500ms]\r\n\t;AT+CSQ\r\n";
    dlg = std::make_unique<CCustomDlg>(host, &prompt, &clock, &localClock);
    dlg->show();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    dlg.reset();
    fs::remove_all(dir);
  }
  CTreeCtrlX* Tree() const { return dlg->CommandTree(); }
  std::string File() const { return ReadAll(dir / kCustomFileNames[0]); }
  // Finds the command by position, since its label changes during the tests. The root is opened
  // because an item under a closed root has no visible rectangle to click on.
  QTreeWidgetItem* Creg() const {
    QTreeWidgetItem* root = Tree()->topLevelItem(0);
    root->setExpanded(true);
    return root->child(0);
  }
  // Right-click on the label, "edit label", then the old marker replaced
  // key by key.
  QLineEdit* StartEdit() {
    QTreeWidgetItem* item = Creg();
    Tree()->scrollToItem(item);
    const QRect r = Tree()->visualItemRect(item);
    // A point 4 pixels inside the left edge lies on the label, so preparing the menu also selects
    // the command.
    EXPECT_TRUE(Tree()->PrepareMenu(QPoint(r.left() + 4, r.center().y())));
    Tree()->RunMenuCommand(kCmdEditLabel);
    QCoreApplication::processEvents();
    auto* editor = Tree()->viewport()->findChild<QLineEdit*>();
    if (!editor) return nullptr;
    // End drops any selection and puts the cursor behind the text. The seven Backspaces then
    // remove exactly "[500ms]", leaving "AT+CREG? " with its space for the new marker.
    QTest::keyClick(editor, Qt::Key_End);
    for (int i = 0; i < 7; ++i) QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, "[400ms]");
    return editor;
  }
  void Settle() {
    QCoreApplication::processEvents();
    // An editor closed with deleteLater() may survive processEvents(), so its deferred deletion is
    // forced here. Without this the isNull() checks could fail on an editor that has already
    // ended.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
};

TEST_F(TerminalLabelEdit, EnterInTheLabelEditorSavesTheLabelAndSendsNothing) {
  QPointer<QLineEdit> editor = StartEdit();
  ASSERT_NE(editor, nullptr);
  // The edited command is also the selected one, so an Enter that leaked from the editor to the
  // tree would have something to send.
  EXPECT_EQ(Tree()->Selected(), Creg());
  QTest::keyClick(editor, Qt::Key_Return);
  Settle();
  EXPECT_EQ(ch.dev().TakeSent(), "");
  EXPECT_TRUE(editor.isNull());
  EXPECT_EQ(Creg()->text(0), "AT+CREG? [400ms]");
  EXPECT_EQ(File(), "Status [200ms]\r\n\t;AT+CREG? [400ms]\r\n\t;AT+CSQ\r\n");
  EXPECT_EQ(QtWarnings::Seen(), std::vector<std::string>{});
  EXPECT_TRUE(prompt.messages.empty());

  // With the edit over, Enter on the tree sends the command again.
  Tree()->setFocus();
  QTest::keyClick(Tree(), Qt::Key_Return);
  // The marker "[400ms]" is part of the label but not of the command: only "AT+CREG?" and a
  // carriage return go out.
  EXPECT_EQ(ch.dev().TakeSent(), "AT+CREG?\r");
}

TEST_F(TerminalLabelEdit, AnEditEndedByAClickElsewhereSavesTheLabelAndSendsNothing) {
  QPointer<QLineEdit> editor = StartEdit();
  ASSERT_NE(editor, nullptr);
  // The click moves the focus out of the editor, which ends the edit. It has to save just as Enter
  // does.
  QTest::mouseClick(dlg->CommandEdit()->viewport(), Qt::LeftButton);
  Settle();
  EXPECT_EQ(ch.dev().TakeSent(), "");
  EXPECT_TRUE(editor.isNull());
  EXPECT_EQ(File(), "Status [200ms]\r\n\t;AT+CREG? [400ms]\r\n\t;AT+CSQ\r\n");
  EXPECT_EQ(QtWarnings::Seen(), std::vector<std::string>{});
}

TEST(TerminalTreeEndToEnd, ATreeCommandSentWithEnterReachesTheModuleAndItsAnswerIsShown) {
  modemsim::ModemSim sim;
  ASSERT_TRUE(sim.Start());
  sim.SetAnswer("AT+CGMM", "QM-200");
  auto channel = OpenSimChannel(sim.SlavePath());
  ASSERT_TRUE(channel->IsOpen());

  const fs::path dir = fs::temp_directory_path() / ("commands_e2e_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  ShownTerminal term(channel, dir.string());
  // A reference to the terminal's own pointer, so the reset at the end destroys the dialog inside
  // term before the folder is removed.
  std::unique_ptr<CCustomDlg>& dlg = term.dlg;

  // The default file 0: "AT+CGMM" is its second command.
  CTreeCtrlX* tree = dlg->CommandTree();
  QTreeWidgetItem* root = tree->topLevelItem(0);
  root->setExpanded(true);
  tree->setCurrentItem(root->child(1));
  tree->setFocus();
  QTest::keyClick(tree, Qt::Key_Return);

  // The limit turns a lost answer into a failed comparison below instead of a test that hangs.
  // Events have to be processed in the loop for the answer to appear in the pane.
  const auto deadline = steady_clock::now() + seconds(10);
  while (!dlg->TextPane()->toPlainText().endsWith("OK\n") && steady_clock::now() < deadline) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(milliseconds(2));
  }
  term.StopReceiving();

  EXPECT_EQ(sim.Received(), "AT+CGMM\r");
  EXPECT_EQ(dlg->TextPane()->toPlainText().toStdString(), "AT+CGMM\nQM-200\n\nOK\n");
  dlg.reset();
  fs::remove_all(dir);
}

}  // namespace

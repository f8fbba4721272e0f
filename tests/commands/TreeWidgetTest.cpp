// The command tree control offscreen against a fake terminal: sending and
// copying, disabled items, Add New and Delete, the menu's commands and label
// edits, each checked in the tree and in the files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CommandFiles.h"
#include "TreeCtrlX.h"

namespace fs = std::filesystem;

namespace {

// Plays the terminal for the tree: it hands out the folder, flags and answers a test has set and
// records what the tree asks for, so a test can check both what happened and how often.
class FakeTreeHost : public ICommandTreeHost {
 public:
  std::string DataFolder() override { return folder; }
  bool IsConnected() override { return connected; }
  void SetCommandLine(const std::string& bytes) override { commandLine = bytes; }
  // Execute() has no argument: it sends what SetCommandLine() stored last. A tree that ran it
  // without copying the command first would show up here as sending the previous one.
  void Execute() override { sent.push_back(commandLine); }
  // The index is not checked, so the file number has to be 0 to 2.
  bool IsFileHidden(int file) override { return hidden[static_cast<size_t>(file)]; }
  void SetFileHidden(int file, bool on) override { hidden[static_cast<size_t>(file)] = on; }
  bool CustomOnly() override { return customOnly; }
  void Message(const std::string& text) override { messages.push_back(text); }
  void Warning(const std::string& text) override { warnings.push_back(text); }
  // The question is recorded whatever the answer, so a test can tell a refused deletion from one
  // that never asked.
  bool AskYesNo(const std::string& text) override {
    questions.push_back(text);
    return yes;
  }

  std::string folder;
  bool connected = true;
  std::string commandLine;
  std::vector<std::string> sent, messages, warnings, questions;
  std::array<bool, 3> hidden{};
  bool customOnly = false;
  bool yes = true;
};

std::string ReadAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// One file with the cases the tests need: bold and plain commands, tokens, a comment, a disabled
// command, a disabled root and a plain root. Modem has six commands; Old and Network have one
// each. Several tests compare the saved file with this text byte for byte, so changing it changes
// their expected values.
const char* kFile0 =
    "<B>Modem\r\n"
    "\t;<b>ATI\r\n"
    "\t;<b>AT+CGMM\r\n"
    "\t;AT+CMGS=1<CR>hi<CTRL-Z>\r\n"
    "\t;  #not sent\r\n"
    "\t;<d>AT+CFUN=1,1\r\n"
    "\t;AT<Cr>\r\n"
    "<D>Old\r\n"
    "\t;ATZ\r\n"
    "Network\r\n"
    "\t;AT+CREG?\r\n";

// The window owns the tree and the button through Qt's parent links, so both raw pointers are dead
// once it is reset. The host is declared before the window and therefore outlives the tree that
// calls it.
struct Tree : ::testing::Test {
  fs::path dir;
  FakeTreeHost host;
  std::unique_ptr<QDialog> window;
  CTreeCtrlX* tree = nullptr;
  QPushButton* defaultButton = nullptr;

  // Files 1 and 2 are left missing, so loading creates them with their default lines. A test that
  // needs other contents calls Write() before Make().
  void SetUp() override {
    dir = fs::temp_directory_path() / ("commands_tree_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    host.folder = dir.string();
    Write(0, kFile0);
    std::ofstream(dir / kBaseFileName, std::ios::binary) << "<B>Base\r\n;Group\r\n;;AT+CSQ\r\n;<d>Off\r\n;;AT\r\n";
  }
  void TearDown() override {
    window.reset();
    fs::remove_all(dir);
  }
  // The stream is a temporary that is closed at the end of the statement, so the bytes are in the
  // file before the next line runs. Existing contents are replaced.
  void Write(int f, const std::string& bytes) { std::ofstream(dir / kCustomFileNames[f], std::ios::binary) << bytes; }
  std::string File(int f) const { return ReadAll(dir / kCustomFileNames[f]); }

  // The tree in a dialog with a default button, as the terminal stands.
  void Make() {
    window = std::make_unique<QDialog>();
    auto* layout = new QVBoxLayout(window.get());
    tree = new CTreeCtrlX(host, window.get());
    defaultButton = new QPushButton("OK", window.get());
    // In a dialog, an Enter that the focused widget does not accept clicks the default button.
    // This one makes such a leak visible.
    defaultButton->setDefault(true);
    layout->addWidget(tree);
    layout->addWidget(defaultButton);
    window->resize(360, 600);
    tree->LoadCommandTree();
    window->show();
    QCoreApplication::processEvents();
    tree->setFocus();
  }
  // With two roots of the same text this gives the first, the one from the lower file, so a test
  // with duplicates has to go by position.
  QTreeWidgetItem* Top(const char* text) const {
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
      if (tree->topLevelItem(i)->text(0) == QLatin1String(text)) return tree->topLevelItem(i);
    return nullptr;
  }
  // A command's item, its root opened (items are made when first shown).
  QTreeWidgetItem* Child(const char* root, const char* text) const {
    QTreeWidgetItem* r = Top(root);
    if (r) r->setExpanded(true);
    // The check on r covers a missing root: the loop does not start and the result is nullptr, as
    // for a missing command.
    for (int i = 0; r && i < r->childCount(); ++i)
      if (r->child(i)->text(0) == QLatin1String(text)) return r->child(i);
    return nullptr;
  }
  // The item is scrolled into view first, because its rectangle is only useful for a click when it
  // lies inside the viewport. The result is in viewport coordinates.
  QPoint OnLabel(QTreeWidgetItem* item) {
    tree->scrollToItem(item);
    const QRect r = tree->visualItemRect(item);
    return QPoint(r.left() + 4, r.center().y());
  }
  void Click(QTreeWidgetItem* item) {
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, OnLabel(item));
    QCoreApplication::processEvents();
  }
  // The plain click comes first, as with a real mouse, so tests also cover what the first click
  // does alone. The point is taken once, so both events hit the same place.
  void DoubleClick(QTreeWidgetItem* item) {
    const QPoint at = OnLabel(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
  }
  // PrepareMenu() sets the target that RunMenuCommand() then works on, so the order matters. A
  // failed ASSERT_TRUE leaves only this helper: the command is not run, but the calling test goes
  // on.
  void Menu(QTreeWidgetItem* item, int command) {
    ASSERT_TRUE(tree->PrepareMenu(OnLabel(item)));
    tree->RunMenuCommand(command);
    QCoreApplication::processEvents();
  }
  // An item without a colour of its own yields a default brush, whose colour is black. Black
  // therefore matches both an unset and an explicitly black item.
  QColor Colour(QTreeWidgetItem* item) const { return item->data(0, Qt::ForegroundRole).value<QBrush>().color(); }
};

TEST_F(Tree, FilesAreShownInTheirColoursAndFonts) {
  Make();
  ASSERT_NE(Top("Modem"), nullptr);
  ASSERT_NE(Top("File 1 Test 0"), nullptr);  // created with the default lines
  ASSERT_NE(Top("File 2 Test 0"), nullptr);
  ASSERT_NE(Top("Base"), nullptr);
  EXPECT_EQ(Colour(Top("Modem")), QColor(0, 0, 128));
  EXPECT_EQ(Colour(Top("File 1 Test 0")), QColor(128, 0, 192));
  EXPECT_EQ(Colour(Top("File 2 Test 0")), QColor(0, 64, 192));
  EXPECT_EQ(Colour(Top("Base")), QColor(0, 0, 0));
  // Grey marks a disabled item and replaces the colour of its file, for roots and commands and,
  // further down, in the base file too.
  EXPECT_EQ(Colour(Top("Old")), QColor(192, 192, 192));
  EXPECT_EQ(Colour(Child("Modem", "AT+CFUN=1,1")), QColor(192, 192, 192));
  EXPECT_TRUE(Top("Modem")->font(0).bold());
  EXPECT_FALSE(Top("Network")->font(0).bold());
  EXPECT_TRUE(Top("Base")->font(0).bold());  // base roots always
  Top("Base")->setExpanded(true);
  EXPECT_EQ(Top("Base")->child(1)->text(0), "Off");
  EXPECT_EQ(Colour(Top("Base")->child(1)), QColor(192, 192, 192));
  // Top-level order: the custom files in their order, then the base file.
  EXPECT_EQ(tree->indexOfTopLevelItem(Top("Modem")), 0);
  EXPECT_EQ(tree->indexOfTopLevelItem(Top("Base")), tree->topLevelItemCount() - 1);
}

TEST_F(Tree, EnterSendsTheSelectedCommandOnceAndNeverPressesTheDefaultButton) {
  Make();
  // The spy counts clicks on the default button, which is how an Enter that the tree passed on to
  // the dialog would show.
  QSignalSpy pressed(defaultButton, &QPushButton::clicked);
  Top("Modem")->setExpanded(true);
  tree->setCurrentItem(Child("Modem", "AT+CGMM"));
  QTest::keyClick(tree, Qt::Key_Return);
  EXPECT_EQ(host.sent, std::vector<std::string>{"AT+CGMM"});
  // Key_Enter is the keypad's key and arrives with another code than Key_Return, so it is tried
  // separately.
  QTest::keyClick(tree, Qt::Key_Enter);
  EXPECT_EQ(host.sent.size(), 2u);
  EXPECT_EQ(pressed.count(), 0);

  host.connected = false;
  host.sent.clear();
  tree->setCurrentItem(Child("Modem", "ATI"));
  QTest::keyClick(tree, Qt::Key_Return);
  EXPECT_TRUE(host.sent.empty());
  EXPECT_EQ(host.commandLine, "ATI");  // only copied
  EXPECT_EQ(pressed.count(), 0);
}

TEST_F(Tree, EnterOpensAndClosesAGroupAndDoesNothingDuringASequence) {
  Make();
  QTreeWidgetItem* root = Top("Network");
  tree->setCurrentItem(root);
  QTest::keyClick(tree, Qt::Key_Return);
  EXPECT_TRUE(root->isExpanded());
  QTest::keyClick(tree, Qt::Key_Return);
  EXPECT_FALSE(root->isExpanded());
  EXPECT_TRUE(host.sent.empty());

  // The flag is set directly, without a real run. The root is opened by code here, since only
  // sending is under test.
  tree->m_bSequencing = true;
  root->setExpanded(true);
  tree->setCurrentItem(Child("Network", "AT+CREG?"));
  host.commandLine.clear();
  QTest::keyClick(tree, Qt::Key_Return);
  EXPECT_TRUE(host.sent.empty());
}

TEST_F(Tree, DoubleClickSendsOnceWhenConnectedAndOnlyCopiesOtherwise) {
  Make();
  Top("Modem")->setExpanded(true);
  // The helper clicks once before it double-clicks, so a single entry shows that the first click
  // merely copies the command.
  DoubleClick(Child("Modem", "AT+CGMM"));
  EXPECT_EQ(host.sent, std::vector<std::string>{"AT+CGMM"});

  host.connected = false;
  DoubleClick(Child("Modem", "ATI"));
  EXPECT_EQ(host.sent.size(), 1u);
  EXPECT_EQ(host.commandLine, "ATI");
}

TEST_F(Tree, DoubleClickOnTheSelectedCommandSendsItAndOpensNoEditor) {
  // A click on the selected label starts an edit after the double-click
  // interval unless a double-click follows; the interval is made short here.
  const int interval = QApplication::doubleClickInterval();
  QApplication::setDoubleClickInterval(5);
  Make();
  QTreeWidgetItem* cgmm = Child("Modem", "AT+CGMM");
  // This click selects the command, so the first click of the double-click lands on a label
  // already selected, the case that can start an edit.
  Click(cgmm);
  ASSERT_EQ(tree->Selected(), cgmm);
  DoubleClick(cgmm);
  // Thirty milliseconds are six times the shortened interval, so an edit still pending would have
  // opened its editor by now.
  QTest::qWait(30);
  QApplication::setDoubleClickInterval(interval);
  EXPECT_EQ(host.sent, std::vector<std::string>{"AT+CGMM"});
  EXPECT_EQ(tree->viewport()->findChild<QLineEdit*>(), nullptr);
}

TEST_F(Tree, AClickCopiesTokensAsBytesAndCommentsNotAtAll) {
  Make();
  Top("Modem")->setExpanded(true);
  Click(Child("Modem", "AT+CMGS=1<CR>hi<CTRL-Z>"));
  // <CR> becomes byte 0x0D and <CTRL-Z> byte 0x1A; the text between them is copied unchanged.
  EXPECT_EQ(host.commandLine, "AT+CMGS=1\rhi\x1a");
  Click(Child("Modem", "AT<Cr>"));
  EXPECT_EQ(host.commandLine, "AT<Cr>");  // mixed case stays
  Click(Child("Modem", "  #not sent"));
  // A command whose text starts with '#' after blanks is only a comment. Clicking it leaves the
  // previous command line in place instead of clearing it.
  EXPECT_EQ(host.commandLine, "AT<Cr>");
  DoubleClick(Child("Modem", "  #not sent"));
  EXPECT_TRUE(host.sent.empty());
  Click(Top("Network"));
  EXPECT_EQ(host.commandLine, "AT<Cr>");  // roots copy nothing
  EXPECT_TRUE(host.sent.empty());
}

TEST_F(Tree, ADisabledItemCannotBeSelectedOpenedOrSent) {
  Make();
  Top("Modem")->setExpanded(true);
  QTreeWidgetItem* atz = Child("Modem", "ATI");
  // ATI is selected first, so a disabled item that wrongly took the selection or copied its text
  // would be noticed.
  Click(atz);
  ASSERT_EQ(tree->Selected(), atz);
  QTreeWidgetItem* off = Child("Modem", "AT+CFUN=1,1");
  DoubleClick(off);
  EXPECT_EQ(tree->Selected(), atz);
  EXPECT_TRUE(host.sent.empty());
  EXPECT_EQ(host.commandLine, "ATI");

  QTreeWidgetItem* old = Top("Old");
  DoubleClick(old);
  EXPECT_FALSE(old->isExpanded());
  EXPECT_EQ(tree->Selected(), atz);

  // The keyboard steps over it.
  tree->setCurrentItem(Child("Modem", "  #not sent"));
  // The next row down is the disabled AT+CFUN=1,1, so the current item has to land on the one
  // after it.
  QTest::keyClick(tree, Qt::Key_Down);
  EXPECT_EQ(tree->currentItem(), Child("Modem", "AT<Cr>"));
}

TEST_F(Tree, AddNewStoresTheCommandLineUnderTheSelectedRootAndReloadShowsItsFileColour) {
  Make();
  QTreeWidgetItem* root = Top("File 1 Test 0");
  tree->setCurrentItem(root);
  // Blanks at both ends are dropped and control bytes become tokens: "\r\n" turns into <CR><LF>
  // and 0x1A into <CTRL-Z>. The command is thus stored on one line of the file.
  tree->AddNew("  AT+CMGS=\"1\"\r\nhello\x1a ");
  ASSERT_EQ(root->childCount(), 5);
  QTreeWidgetItem* added = root->child(4);
  EXPECT_EQ(added->text(0), "AT+CMGS=\"1\"<CR><LF>hello<CTRL-Z>");
  EXPECT_TRUE(tree->GetItemFont(added));
  EXPECT_TRUE(added->font(0).bold());
  EXPECT_EQ(File(1), "<B>File 1 Test 0\r\n\t;<b>AT\r\n\t;<b>AT+CGMM\r\n\t;<b>AT+CGMR\r\n\t;<b>AT+COPS?\r\n"
                     "\t;<b>AT+CMGS=\"1\"<CR><LF>hello<CTRL-Z>\r\n");
  root->setExpanded(true);
  Click(added);
  // A click turns the tokens back into bytes, giving the text passed to AddNew() without its outer
  // blanks.
  EXPECT_EQ(host.commandLine, "AT+CMGS=\"1\"\r\nhello\x1a");

  tree->LoadCommandTree();
  Top("File 1 Test 0")->setExpanded(true);
  // The item is looked up again after the reload; added came from the tree before it and is not
  // used any more.
  QTreeWidgetItem* again = Top("File 1 Test 0")->child(4);
  EXPECT_EQ(again->text(0), "AT+CMGS=\"1\"<CR><LF>hello<CTRL-Z>");
  EXPECT_EQ(Colour(again), QColor(128, 0, 192));
}

TEST_F(Tree, AddNewWithoutACustomRootOrTextStoresNothing) {
  Make();
  const std::string before = File(0);
  Top("Modem")->setExpanded(true);
  // A selected command does not count as its root: Add New needs the root itself to be selected.
  tree->setCurrentItem(Child("Modem", "ATI"));
  tree->AddNew("AT+CSQ");
  tree->setCurrentItem(Top("Modem"));
  tree->AddNew("");
  // This text is not empty, yet it is not stored either, even with a custom root selected.
  tree->AddNew(" My Commands ");
  tree->setCurrentItem(Top("Base"));
  tree->AddNew("AT+CSQ");
  EXPECT_EQ(File(0), before);
  // Modem still has the six commands from kFile0, so none of the attempts left an item in the tree
  // without saving it.
  EXPECT_EQ(Top("Modem")->childCount(), 6);
  Top("Base")->setExpanded(true);
  EXPECT_EQ(Top("Base")->childCount(), 2);
}

TEST_F(Tree, DeleteAsksAndRewritesTheFileWithoutTheCommand) {
  Make();
  Top("Network")->setExpanded(true);
  tree->setCurrentItem(Child("Network", "AT+CREG?"));
  // With the answer No the question is still asked, but the command stays. The same call is then
  // repeated with Yes.
  host.yes = false;
  tree->DeleteCommandItem(false);
  ASSERT_EQ(host.questions, std::vector<std::string>{"Are you sure to delete the selected item?\n\n>>>   AT+CREG?"});
  EXPECT_EQ(Top("Network")->childCount(), 1);
  host.yes = true;
  tree->DeleteCommandItem(false);
  EXPECT_EQ(Top("Network")->childCount(), 0);  // the root stays
  // "Network" and its line end are nine bytes, so the file now ends with the root's own line and
  // no command after it.
  EXPECT_EQ(File(0).substr(File(0).size() - 9), "Network\r\n");
  // Roots and base items are not deleted this way.
  tree->setCurrentItem(Top("Network"));
  tree->DeleteCommandItem(false);
  EXPECT_NE(Top("Network"), nullptr);
  // Two questions came from the command above. The attempt on the root has to return without
  // asking.
  EXPECT_EQ(host.questions.size(), 2u);
}

// A command of a megabyte is kept and written back whole; the row shows and
// the column is measured for its first characters only (measuring it all
// stalled the window for seconds).
TEST_F(Tree, ALongCommandIsShownShortAndKeptWhole) {
  // Five characters and 1,048,576 more, all on a single line of the file.
  const std::string huge = "AT+X=" + std::string(size_t{1} << 20, 'A');
  Write(0, "<B>Long\r\n\t;" + huge + "\r\n\t;ATI\r\n");
  Make();
  QTreeWidgetItem* root = Top("Long");
  ASSERT_NE(root, nullptr);
  root->setExpanded(true);
  QCoreApplication::processEvents();
  QTreeWidgetItem* item = root->child(0);
  const QString shown = item->text(0);
  // The extra character is the ellipsis that follows the first kShownChars characters.
  ASSERT_EQ(shown.size(), static_cast<qsizetype>(CTreeCtrlX::kShownChars) + 1);
  EXPECT_TRUE(shown.startsWith("AT+X=AAAA"));
  EXPECT_EQ(shown.back(), QChar(0x2026));
  const int glyph = QFontMetrics(tree->font()).horizontalAdvance('A');
  // The limit is twice the width of kShownChars letters. Measuring the whole command would go far
  // beyond it.
  EXPECT_LT(tree->header()->minimumSectionSize(), glyph * 2 * static_cast<int>(CTreeCtrlX::kShownChars));
  // Too long for the in-place editor, which would cut it.
  EXPECT_FALSE(item->flags() & Qt::ItemIsEditable);
  EXPECT_TRUE(root->child(1)->flags() & Qt::ItemIsEditable);

  Click(item);
  EXPECT_EQ(host.commandLine, huge);
  tree->setCurrentItem(root->child(1));
  // Deleting the other command makes the tree write the file again, which shows that the long one
  // is saved from its full text and not from the shortened row.
  tree->DeleteCommandItem(false);
  ASSERT_EQ(host.questions.size(), 1u);
  EXPECT_EQ(File(0), "<B>Long\r\n\t;" + huge + "\r\n");
  // The question shows the short form too.
  tree->setCurrentItem(root->child(0));
  host.yes = false;
  tree->DeleteCommandItem(false);
  ASSERT_EQ(host.questions.size(), 2u);
  // The 100 leaves room for the wording of the question around the shortened command.
  EXPECT_LT(host.questions[1].size(), CTreeCtrlX::kShownChars + 100);
}

// A save that cannot replace the file says so with the reason and leaves the
// file as it was.
TEST_F(Tree, ASaveIntoAReadOnlyFileIsRefusedWithTheReason) {
  Make();
  const std::string before = File(0);
  ::chmod((dir / kCustomFileNames[0]).c_str(), 0444);
  tree->setCurrentItem(Child("Network", "AT+CREG?"));
  tree->DeleteCommandItem(false);
  // Exactly one message is expected: a refused save must not be reported again while the tree
  // recovers from it.
  ASSERT_EQ(host.messages.size(), 1u);
  // rfind() with start position 0 can only match at the beginning, so this asks whether the
  // message starts with the text.
  EXPECT_EQ(host.messages[0].rfind("Error opening ATCommands_Custom\n", 0), 0u) << host.messages[0];
  EXPECT_NE(host.messages[0].find("ATCommands_Custom0.txt: "), std::string::npos) << host.messages[0];
  EXPECT_EQ(File(0), before);
}

// What the tree shows of its roots and their commands: text, colour, bold,
// selectable, one line each.
std::string Shown(CTreeCtrlX& t) {
  std::string out;
  // Writes one item as a line; Modem, for example, gives "Modem | #000080 bold". Only differences
  // are spelled out: a plain, selectable item has neither "bold" nor "off".
  auto line = [&](QTreeWidgetItem* item, const char* indent) {
    out += indent + item->text(0).toStdString() + " | " +
           item->data(0, Qt::ForegroundRole).value<QBrush>().color().name().toStdString() +
           (item->font(0).bold() ? " bold" : "") + ((item->flags() & Qt::ItemIsSelectable) ? "" : " off") + "\n";
  };
  for (int i = 0; i < t.topLevelItemCount(); ++i) {
    QTreeWidgetItem* root = t.topLevelItem(i);
    line(root, "");
    for (int c = 0; c < root->childCount(); ++c) line(root->child(c), "  ");
  }
  return out;
}

// One way of changing file 0, given as a plain function pointer, so the lambdas in the list
// capture nothing and get all they need from the fixture. Each has to lead to exactly one refused
// save.
struct RefusedCase {
  const char* name;
  void (*change)(Tree&);
  bool ownReload;  // the command reloads the tree itself, as it does after a save
};
// googletest finds this function by its argument type and prints the case's name on a failure
// instead of the raw bytes of the struct.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

struct RefusedSave : Tree, ::testing::WithParamInterface<RefusedCase> {};

// A save the file refuses (no write permission, also for the superuser) kept
// the refused change in the tree until the next start: Add New's command
// stood under its root as if saved. The tree goes back to what the file
// holds, with the roots that were open still open.
TEST_P(RefusedSave, LeavesTheTreeShowingWhatTheFileHolds) {
  Make();
  const std::string before = File(0);
  Top("Modem")->setExpanded(true);
  Top("Network")->setExpanded(true);
  ASSERT_EQ(::chmod((dir / kCustomFileNames[0]).c_str(), 0444), 0);
  // Taken after the roots were opened and before the change, so it holds the state the tree must
  // come back to.
  const std::string loaded = Shown(*tree);
  GetParam().change(*this);
  // Events are processed before the checks, so a reload put off to the event loop counts too.
  QCoreApplication::processEvents();

  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].rfind("Error opening ATCommands_Custom\n", 0), 0u) << host.messages[0];
  EXPECT_NE(host.messages[0].find("ATCommands_Custom0.txt: "), std::string::npos) << host.messages[0];
  EXPECT_EQ(File(0), before);
  // A second tree with its own host loads the same folder. Comparing with it shows what the file
  // holds now, while loaded shows that nothing differs from before the change.
  FakeTreeHost freshHost;
  freshHost.folder = host.folder;
  CTreeCtrlX fresh(freshHost);
  fresh.LoadCommandTree();
  EXPECT_EQ(Shown(*tree), Shown(fresh));
  EXPECT_EQ(Shown(*tree), loaded);
  if (!GetParam().ownReload) {
    ASSERT_NE(Top("Modem"), nullptr);
    EXPECT_TRUE(Top("Modem")->isExpanded());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, RefusedSave,
    ::testing::Values(
        RefusedCase{"AddNew",
                    [](Tree& t) {
                      t.tree->setCurrentItem(t.Top("Modem"));
                      t.tree->AddNew("AT+CSQ");
                    },
                    false},
        RefusedCase{"CommandLabel",
                    [](Tree& t) { t.Child("Network", "AT+CREG?")->setData(0, Qt::EditRole, "AT+CEREG?"); }, false},
        RefusedCase{"RootLabel", [](Tree& t) { t.Top("Network")->setData(0, Qt::EditRole, "Net"); }, false},
        RefusedCase{"LabelInTheEditor",
                    [](Tree& t) {
                      // The same kind of change as the label cases above, but typed into the real
                      // editor, so the refusal comes while an edit is being ended. Return commits
                      // the text.
                      t.tree->EditTreeLabel(t.Child("Modem", "ATI"));
                      QCoreApplication::processEvents();
                      auto* editor = t.tree->viewport()->findChild<QLineEdit*>();
                      ASSERT_NE(editor, nullptr);
                      editor->setText("ATI9");
                      QTest::keyClick(editor, Qt::Key_Return);
                      QCoreApplication::processEvents();  // the editor ends
                    },
                    false},
        RefusedCase{"DeleteCommand",
                    [](Tree& t) {
                      t.tree->setCurrentItem(t.Child("Network", "AT+CREG?"));
                      t.tree->DeleteCommandItem(false);
                    },
                    false},
        RefusedCase{"DisableCommand", [](Tree& t) { t.Menu(t.Child("Modem", "ATI"), kCmdDisable); }, false},
        RefusedCase{"EnableRoot", [](Tree& t) { t.Menu(t.Top("Old"), kCmdEnable); }, false},
        RefusedCase{"MoveCommandUp", [](Tree& t) { t.Menu(t.Child("Modem", "AT+CGMM"), kCmdMoveUp); }, true},
        RefusedCase{"MoveRootDown", [](Tree& t) { t.Menu(t.Top("Modem"), kCmdMoveDown); }, true},
        RefusedCase{"AddRoot", [](Tree& t) { t.Menu(t.Top("Modem"), kCmdAddRoot); }, true},
        RefusedCase{"DeleteRoot", [](Tree& t) { t.Menu(t.Top("Network"), kCmdDeleteRoot); }, true}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

// A running sequence or loop holds nodes of the tree: the refused label stays
// until the run ends, then the tree shows the file.
TEST_F(Tree, ARefusedSaveDuringARunReloadsWhenTheRunEnds) {
  Make();
  ASSERT_EQ(::chmod((dir / kCustomFileNames[0]).c_str(), 0444), 0);
  tree->SetRunState(true, false, true);
  QTreeWidgetItem* creg = Child("Network", "AT+CREG?");
  creg->setData(0, Qt::EditRole, "AT+CEREG?");
  QCoreApplication::processEvents();
  ASSERT_EQ(host.messages.size(), 1u);
  // Looked up by its new label, the item is still the same object, so pointers held by a run stay
  // valid.
  EXPECT_EQ(Child("Network", "AT+CEREG?"), creg);  // the same item: not reloaded under the run
  tree->SetRunState(false, false, false);
  QCoreApplication::processEvents();
  // From here creg must not be used: the reload at the end of the run has replaced the items.
  EXPECT_EQ(Child("Network", "AT+CEREG?"), nullptr);
  EXPECT_NE(Child("Network", "AT+CREG?"), nullptr);
  EXPECT_EQ(File(0), kFile0);
}

TEST_F(Tree, TheMenuSelectsOnlyWhenTheClickIsOnTheLabel) {
  Make();
  tree->setCurrentItem(Top("Network"));
  QTreeWidgetItem* modem = Top("Modem");
  const QRect r = tree->visualItemRect(modem);
  // Two pixels inside the right edge is still on the row but past the label: the item becomes the
  // menu's target while the selection stays.
  ASSERT_TRUE(tree->PrepareMenu(QPoint(r.right() - 2, r.center().y())));
  EXPECT_EQ(tree->m_hMenuItem, modem);
  EXPECT_EQ(tree->Selected(), Top("Network"));
  ASSERT_TRUE(tree->PrepareMenu(OnLabel(modem)));
  EXPECT_EQ(tree->Selected(), modem);
  // Three pixels above the bottom of the viewport there is no item, so no menu is offered.
  EXPECT_FALSE(tree->PrepareMenu(QPoint(5, tree->viewport()->height() - 3)));
  // A disabled item is the menu's target without being selected.
  ASSERT_TRUE(tree->PrepareMenu(OnLabel(Top("Old"))));
  EXPECT_EQ(tree->m_hMenuItem, Top("Old"));
  EXPECT_EQ(tree->Selected(), modem);
  EXPECT_TRUE(tree->MenuState().Find(kCmdEnable)->enabled);
}

TEST_F(Tree, MovingACommandRewritesTheFileAndKeepsItsRootOpen) {
  Make();
  Top("Modem")->setExpanded(true);
  Menu(Child("Modem", "AT+CGMM"), kCmdMoveUp);
  // The command changes places with the one above it, and both keep their <b> tags in the file.
  EXPECT_EQ(File(0).rfind("<B>Modem\r\n\t;<b>AT+CGMM\r\n\t;<b>ATI\r\n", 0), 0u) << File(0);
  ASSERT_TRUE(Top("Modem")->isExpanded());
  EXPECT_EQ(Top("Modem")->child(0)->text(0), "AT+CGMM");
  // The item is fetched from the tree again, because a move reloads it. Moving up and then down
  // has to restore the file byte for byte.
  Menu(Top("Modem")->child(0), kCmdMoveDown);
  EXPECT_EQ(File(0), kFile0);
}

TEST_F(Tree, MovingARootSwapsItWithItsNeighbour) {
  Make();
  Menu(Top("Network"), kCmdMoveUp);
  EXPECT_EQ(tree->topLevelItem(1)->text(0), "Network");
  EXPECT_EQ(tree->topLevelItem(2)->text(0), "Old");
  // Each root takes its commands along, and Old keeps its <D> tag: only the two blocks change
  // places.
  EXPECT_NE(File(0).find("Network\r\n\t;AT+CREG?\r\n<D>Old\r\n\t;ATZ\r\n"), std::string::npos);
}

TEST_F(Tree, DeleteRootAsksAboutTheItemTheMenuWasOpenedOn) {
  Make();
  tree->setCurrentItem(Top("Modem"));
  const QRect r = tree->visualItemRect(Top("Network"));
  ASSERT_TRUE(tree->PrepareMenu(QPoint(r.right() - 2, r.center().y())));  // selection stays on Modem
  tree->RunMenuCommand(kCmdDeleteRoot);
  // The question names Network although Modem is selected, so the deletion follows the menu's
  // target and not the selection.
  EXPECT_EQ(host.questions, std::vector<std::string>{"Are you sure to delete the selected ROOT item?\n\n>>>   Network"});
  EXPECT_EQ(Top("Network"), nullptr);
  EXPECT_NE(Top("Modem"), nullptr);
  EXPECT_EQ(File(0).find("Network"), std::string::npos);

  // The last root of a file stays.
  Menu(Top("File 2 Test 0"), kCmdDeleteRoot);
  // File 2 has a single root here. The refusal comes as a warning, and the root stays in the tree.
  EXPECT_EQ(host.warnings, std::vector<std::string>{"It is not possible to delete all the roots in file \"Custom 2\""});
  EXPECT_NE(Top("File 2 Test 0"), nullptr);
}

TEST_F(Tree, AddRootPutsANewItemInTheFileUntilItIsFull) {
  Make();
  Menu(Top("File 2 Test 0"), kCmdAddRoot);
  // The name is built from the file number and the count of roots already there, in hexadecimal:
  // file 2 with one root gives "21".
  QTreeWidgetItem* added = Top("new item 21");
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(Colour(added), QColor(0, 64, 192));
  EXPECT_EQ(tree->indexOfTopLevelItem(added), tree->indexOfTopLevelItem(Top("File 2 Test 0")) + 1);
  // One default root, the one added above and these fourteen make sixteen. The last is named with
  // 15, that is F, and the next attempt is refused.
  for (int i = 2; i < 16; ++i) Menu(Top("File 2 Test 0"), kCmdAddRoot);
  ASSERT_NE(Top("new item 2F"), nullptr);
  Menu(Top("File 2 Test 0"), kCmdAddRoot);
  EXPECT_EQ(host.messages, std::vector<std::string>{"There are already 16 root items in file 2"});
}

TEST_F(Tree, HidingAFileReloadsWithoutItAndNeverWritesIt) {
  Make();
  const std::string before = File(1);
  // The file is chosen by the number added to kCmdHide0, not by the item clicked: the menu is
  // opened on a root of file 0 but hides file 1.
  Menu(Top("Modem"), kCmdHide0 + 1);
  EXPECT_TRUE(host.hidden[1]);
  EXPECT_EQ(Top("File 1 Test 0"), nullptr);
  EXPECT_NE(Top("Modem"), nullptr);
  ASSERT_TRUE(tree->PrepareMenu(OnLabel(Top("Modem"))));
  EXPECT_EQ(tree->MenuState().Find(kCmdHide0 + 1)->text, "unhide file \"Custom 1\"");
  // This saves while file 1 is hidden and so has no items in the tree. Its file must not be
  // emptied by that.
  Menu(Top("File 2 Test 0"), kCmdAddRoot);
  EXPECT_EQ(File(1), before);
  Menu(Top("Modem"), kCmdHide0 + 1);
  EXPECT_NE(Top("File 1 Test 0"), nullptr);
}

TEST_F(Tree, DisableAndEnableChangeTheItemInPlaceAndInTheFile) {
  Make();
  Top("Network")->setExpanded(true);
  QTreeWidgetItem* creg = Child("Network", "AT+CREG?");
  // The command is selected first, so disabling it also has to clear the selection, as a disabled
  // item cannot hold it.
  tree->setCurrentItem(creg);
  Menu(creg, kCmdDisable);
  EXPECT_EQ(Colour(creg), QColor(192, 192, 192));
  EXPECT_FALSE(creg->flags() & Qt::ItemIsSelectable);
  EXPECT_EQ(tree->Selected(), nullptr);
  EXPECT_NE(File(0).find("\t;<d>AT+CREG?\r\n"), std::string::npos);
  // The menu still works on the disabled item, otherwise it could not be enabled again. creg stays
  // valid throughout, since the change is made without a reload.
  Menu(creg, kCmdEnable);
  EXPECT_EQ(Colour(creg), QColor(0, 0, 0));
  EXPECT_TRUE(creg->flags() & Qt::ItemIsSelectable);
  EXPECT_EQ(File(0), kFile0);
}

TEST_F(Tree, EditsThatWouldDisturbARunAreRefused) {
  Make();
  tree->m_bLooping = true;
  const std::string before = File(0);
  Menu(Top("Network"), kCmdDeleteRoot);
  Menu(Top("Network"), kCmdAddRoot);
  Menu(Top("Network"), kCmdMoveUp);
  Menu(Top("Network"), kCmdHide0);
  EXPECT_EQ(host.messages, (std::vector<std::string>{"not possible to delete item while sequencing/looping",
                                                     "not possible to insert new item while sequencing/looping",
                                                     "not possible to push this button while sequencing/looping",
                                                     "not possible to push this button while sequencing/looping"}));
  EXPECT_EQ(File(0), before);
  EXPECT_FALSE(host.hidden[0]);
  // The run is checked before the user is asked, so no confirmation appears for a deletion that
  // would be refused anyway.
  EXPECT_TRUE(host.questions.empty());
}

TEST_F(Tree, LabelEditsAreSavedIntoTheEditedItemsFile) {
  Write(1, "Modem\r\n\t;ATI\r\n");  // the same label as a root of file 0
  Make();
  // Found by position, because Top("Modem") would give the root of file 0. Network is the last
  // root of that file, so the next one is the first of file 1.
  QTreeWidgetItem* second = tree->topLevelItem(tree->indexOfTopLevelItem(Top("Network")) + 1);
  ASSERT_EQ(second->text(0), "Modem");
  second->setData(0, Qt::EditRole, "Renamed");
  EXPECT_EQ(second->text(0), "Renamed");
  EXPECT_EQ(File(1), "Renamed\r\n\t;ATI\r\n");
  EXPECT_EQ(File(0), kFile0);

  // An empty or blank label counts as a cancelled edit: the old text returns without a message, as
  // the count below confirms.
  for (const char* cancelled : {"", "   "}) {
    second->setData(0, Qt::EditRole, cancelled);
    EXPECT_EQ(second->text(0), "Renamed");
  }
  // Lines below a root start with ';' in these files, so such a label is refused for a root, this
  // time with a message.
  second->setData(0, Qt::EditRole, ";AT");
  EXPECT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(File(1), "Renamed\r\n\t;ATI\r\n");
  // The files hold one byte a character: a label that would change is refused.
  host.messages.clear();
  QTreeWidgetItem* creg = Child("Network", "AT+CREG?");
  ASSERT_NE(creg, nullptr);
  // The label also holds "é", which Latin-1 can store, so only the arrow is named in the message.
  creg->setData(0, Qt::EditRole, QString::fromUtf8("AT+CREG? → état"));
  // This character takes two UTF-16 units in a QString; the message must still give its whole code
  // point, U+1F44B.
  second->setData(0, Qt::EditRole, QString::fromUtf8("Modem 👋"));
  EXPECT_EQ(host.messages,
            (std::vector<std::string>{"The label was not changed: \"→\" (U+2192) is not a Latin-1 character.",
                                      "The label was not changed: \"👋\" (U+1F44B) is not a Latin-1 character."}));
  EXPECT_EQ(second->text(0), "Renamed");
  EXPECT_EQ(creg->text(0), "AT+CREG?");
  EXPECT_EQ(File(1), "Renamed\r\n\t;ATI\r\n");
  EXPECT_EQ(File(0), kFile0);
  second->setData(0, Qt::EditRole, QString::fromUtf8("Modem é"));  // Latin-1 goes
  // "é" is written as the single byte 0xE9, not as the two bytes of UTF-8.
  EXPECT_EQ(File(1), "Modem \xE9\r\n\t;ATI\r\n");
  // Marker-like text is only text.
  second->setData(0, Qt::EditRole, "%&deleted%&x");
  tree->LoadCommandTree();
  EXPECT_NE(Top("%&deleted%&x"), nullptr);
}

TEST_F(Tree, TheInPlaceEditorEndsInTheSameSave) {
  Make();
  Top("Network")->setExpanded(true);
  QTreeWidgetItem* creg = Child("Network", "AT+CREG?");
  tree->EditTreeLabel(creg);
  QCoreApplication::processEvents();
  auto* editor = tree->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->setText("AT+CEREG?");
  QTest::keyClick(editor, Qt::Key_Return);
  QCoreApplication::processEvents();
  // A save that succeeds leaves the items in place, so creg is still valid after the edit.
  EXPECT_EQ(creg->text(0), "AT+CEREG?");
  EXPECT_NE(File(0).find("Network\r\n\t;AT+CEREG?\r\n"), std::string::npos);
}

TEST_F(Tree, RunCommandsAreOfferedForTheSelectedGroups) {
  Write(1, "A\r\n\t;AT\r\nB\r\n\t;AT\r\n<D>C\r\n\t;AT\r\n");
  Make();
  QSignalSpy seq(tree, &CTreeCtrlX::StartSequencingRequested);
  tree->setCurrentItem(Top("A"));
  ASSERT_TRUE(tree->PrepareMenu(OnLabel(Top("A"))));
  const TreeMenuState s = tree->MenuState();
  // This entry runs two groups starting at the selected one. The next would need a third, and that
  // is the disabled C.
  EXPECT_TRUE(s.Find(kCmdStartSequencing2)->enabled);       // A and B
  EXPECT_FALSE(s.Find(kCmdStartSequencing2 + 1)->enabled);  // C is disabled
  tree->RunMenuCommand(kCmdStartSequencing2);
  ASSERT_EQ(seq.count(), 1);
  // The signal carries the number of groups, 2, not the command's id.
  EXPECT_EQ(seq.at(0).at(0).toInt(), 2);
}

TEST_F(Tree, FontGrowsAndShrinksByTwoWithinTenAndTwenty) {
  Make();
  QFont f = tree->font();
  f.setPixelSize(18);
  tree->setFont(f);
  // From 18 one step reaches the upper limit of 20, and the second call changes nothing.
  tree->ResizeTreeFont(true, false);
  EXPECT_EQ(QFontInfo(tree->font()).pixelSize(), 20);
  tree->ResizeTreeFont(true, false);
  EXPECT_EQ(QFontInfo(tree->font()).pixelSize(), 20);
  // The items carry fonts of their own, for bold, so a new tree font has to be passed on to them
  // as well.
  EXPECT_EQ(QFontInfo(Top("Modem")->font(0)).pixelSize(), 20);  // items follow
  f.setPixelSize(12);
  tree->setFont(f);
  tree->ResizeTreeFont(false, true);
  // The first step goes from 12 to the lower limit of 10, where the second call stops.
  tree->ResizeTreeFont(false, true);
  EXPECT_EQ(QFontInfo(tree->font()).pixelSize(), 10);
}

}  // namespace

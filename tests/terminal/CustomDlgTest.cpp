// The terminal window offscreen against a fake host and a test channel.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>
#ifdef __GLIBC__
#include <malloc.h>
#include <unistd.h>
#endif

#include "CustomDlg.h"
#include "HeapAhead.h"
#include "LocalTime.h"
#include "MMStatusBar.h"
#include "PaneQueue.h"
#include "PlainText.h"
#include "ScrollEdit.h"
#include "QtResizerAdapter.h"
#include "TerminalFakes.h"
#include "TerminalResizerSetup.h"

namespace fs = std::filesystem;

namespace {

struct Terminal : ::testing::Test {
  FakeClock clock;
  FixedLocalClock localClock;
  FakeHost host;
  FakePrompt prompt;
  SharedTestChannel ch{&clock};
  fs::path dir;
  std::unique_ptr<CCustomDlg> dlg;

  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("terminal_widget_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    host.dataFolder = (dir / "DATA").string();
    host.channel = ch.channel;
    host.connected = true;
  }
  void Make() { dlg = std::make_unique<CCustomDlg>(host, &prompt, &clock, &localClock); }
  void TearDown() override {
    dlg.reset();
    fs::remove_all(dir);
  }
  void Drain() { QCoreApplication::processEvents(); }
  void Show(const std::string& s) {
    dlg->ShowReceivedData(s.data(), static_cast<int>(s.size()));
    Drain();
  }
  QString Text() const { return dlg->TextPane()->toPlainText(); }
  void Type(const char* text) {
    dlg->CommandEdit()->setFocus();
    dlg->CommandEdit()->SetBytes(text);
    QTest::keyClick(dlg->CommandEdit(), Qt::Key_Return);
    Drain();
  }
  // Sends a pane line again as the user does: Enter on the selected line,
  // else a double-click on it.
  void SendAgain(const QTextBlock& block, bool enter) {
    CScrollEdit* pane = dlg->TextPane();
    QTextCursor c(block);
    if (enter) {
      c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
      pane->setTextCursor(c);
      QTest::keyClick(pane, Qt::Key_Return);
    } else {
      QTest::mouseDClick(pane->viewport(), Qt::LeftButton, {}, pane->cursorRect(c).center() + QPoint(8, 0));
    }
    Drain();
  }
  template <class T>
  T* Find(const char* name) {
    return dlg->findChild<T*>(QLatin1String(name));
  }
};

TEST_F(Terminal, EnterExecutesAndNeverPressesAButton) {
  Make();
  auto* exec = Find<QPushButton>("m_btnExecute");
  exec->setEnabled(true);
  QSignalSpy clicked(exec, &QPushButton::clicked);
  Type("at+cgmi");
  EXPECT_EQ(ch.dev().TakeSent(), "at+cgmi\r");
  EXPECT_EQ(clicked.count(), 0);
  EXPECT_TRUE(dlg->CommandEdit()->Bytes().isEmpty());
  EXPECT_EQ(dlg->Display().SentCommand(), "at+cgmi\r");
}

TEST_F(Terminal, EnterWhileNotConnectedReadsSwitches) {
  host.connected = false;
  Make();
  Type("@q@dtrLowHigh@");
  EXPECT_EQ(prompt.messages, std::vector<std::string>{"DTRLowHigh: 0 \r\n"});
  EXPECT_TRUE(dlg->CommandEdit()->Bytes().isEmpty());
  Type("@no@InitialAT@");
  EXPECT_FALSE(host.initialAt);
  Type("AT+CGMI");
  EXPECT_EQ(dlg->CommandEdit()->Bytes(), "AT+CGMI");
  EXPECT_EQ(ch.dev().TakeSent(), "");
}

TEST_F(Terminal, EchoesAndReceivedTextInOrder) {
  host.showAlways = true;
  host.hexView = true;
  host.timeOut = true;
  Make();
  Type("ATI");
  Show("ATI\r\r\nQuectel\r\nOK\r\n");
  EXPECT_EQ(Text().toStdString(), "14:05:07.123- ATI\n14:05:07.123- ATI\n              Quectel\n              OK\n");
  const QString hex = dlg->HexPane()->toPlainText();
  EXPECT_TRUE(hex.startsWith("14:05:07.123- 41 54 49 0d   *** [ATI]\n14:05:07.123- 41 54 49 0d 0d 0a")) << hex.toStdString();
}

TEST_F(Terminal, TextPaneDoubleClickResendsLineOnce) {
  host.timeIn = true;
  Make();
  dlg->show();
  Show("AT+CSQ\r\n");
  CScrollEdit* pane = dlg->TextPane();
  const QRect r = pane->cursorRect(QTextCursor(pane->document()->firstBlock()));
  QTest::mouseDClick(pane->viewport(), Qt::LeftButton, {}, r.center() + QPoint(20, 0));
  Drain();
  EXPECT_EQ(ch.dev().TakeSent(), "AT+CSQ\r");

  host.connected = false;  // only copied into the command line
  QTest::mouseDClick(pane->viewport(), Qt::LeftButton, {}, r.center() + QPoint(20, 0));
  Drain();
  EXPECT_EQ(ch.dev().TakeSent(), "");
  EXPECT_EQ(dlg->CommandEdit()->Bytes(), "14:05:07.123- AT+CSQ");
}

// A control character the module sent is shown as U+FFFD; a re-sent line
// holding one is refused by name, never sent or logged with other bytes,
// and the notice starts a line of its own after an unended line.
TEST_F(Terminal, AResentLineWithAControlCharacterIsRefusedByName) {
  Make();
  dlg->show();
  dlg->SetLogging(true);
  const QString notice =
      QStringLiteral("*** command not sent: \"\ufffd\" (U+FFFD) is not a Latin-1 character\n");
  struct Row {
    const char* received;
    bool enter;  // re-sent with Enter on the selected line, else by a double-click
    const char16_t* line;  // as the pane shows it
    bool ended;
  } rows[] = {
      {"A\x01" "B\x7f" "C\r\n", false, u"A\ufffdB\ufffdC", true},
      {"A\x01" "B\x7f" "C", false, u"A\ufffdB\ufffdC", false},  // left unended: the notice starts a line
      {"AT+X=\"\x1b\x85\"\r\n", true, u"AT+X=\"\ufffd\ufffd\"", true},
  };
  CScrollEdit* pane = dlg->TextPane();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.received);
    Show(r.received);
    const QString line = QString::fromUtf16(r.line);
    ASSERT_EQ(Text().toStdString(), (r.ended ? line + "\n" : line).toStdString());
    SendAgain(pane->document()->firstBlock(), r.enter);
    EXPECT_EQ(ch.dev().TakeSent(), "");
    EXPECT_EQ(Text().toStdString(), (line + "\n" + notice).toStdString());
    // The line stays in the command line as shown: Execute refuses it again.
    EXPECT_EQ(dlg->CommandEdit()->toPlainText().toStdString(), line.toStdString());
    QTest::keyClick(dlg->CommandEdit(), Qt::Key_Return);
    Drain();
    EXPECT_EQ(ch.dev().TakeSent(), "");
    pane->clear();
    dlg->CommandEdit()->clear();
  }
  dlg->SetLogging(false);
  std::ifstream f(fs::path(host.dataFolder) / "ATCommands_LogFile.log", std::ios::binary);
  std::stringstream log;
  log << f.rdbuf();
  EXPECT_EQ(log.str().find(">>>:"), std::string::npos) << log.str();
}

// A line that shows a password masked is not the command that went out:
// re-sent by a double-click, by Enter on the pane's line or from the
// command line, it is refused with a notice and nothing is sent; a pending
// login prompt stays for the real reply.
TEST_F(Terminal, AResentLineShowingAMaskedPasswordIsRefused) {
  host.showAlways = true;
  host.hexView = true;
  Make();
  dlg->show();
  Type("AT+CACM=\"3333\"");
  ASSERT_EQ(ch.dev().TakeSent(), "AT+CACM=\"3333\"\r");
  Show("AT+CACM=\"3333\"\r\r\nOK\r\n");
  Type("ATD*33*6969#");
  ASSERT_EQ(ch.dev().TakeSent(), "ATD*33*6969#\r");
  Show("\r\nPassword:\r\n");
  host.passPrompt = true;
  Type("atlas-77");
  ASSERT_EQ(ch.dev().TakeSent(), "atlas-77\r");
  ASSERT_EQ(Text().toStdString(),
            "AT+CACM=****\nAT+CACM=****\nOK\nATD*33*****#\n\nPassword:\n********\n");
  const std::string notice(kMaskedRefused.substr(0, kMaskedRefused.size() - 2));

  CScrollEdit* pane = dlg->TextPane();
  auto lastLine = [&](CScrollEdit* p) { return p->document()->lastBlock().previous().text().toStdString(); };
  // Several lines selected, Enter: the prompt and the mask; the mask and
  // the result after it.
  Show("\r\nOK\r\n");
  host.passPrompt = true;  // the module asks again
  for (const auto& [from, to] : {std::pair{5, 6}, std::pair{6, 8}}) {
    SCOPED_TRACE(from);
    QTextCursor c(pane->document());
    c.setPosition(pane->document()->findBlockByNumber(from).position());
    c.setPosition(pane->document()->findBlockByNumber(to).position(), QTextCursor::KeepAnchor);
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    ASSERT_TRUE(c.selectedText().contains(QStringLiteral("********")));
    pane->setTextCursor(c);
    QTest::keyClick(pane, Qt::Key_Return);
    Drain();
    EXPECT_EQ(ch.dev().TakeSent(), "");
    EXPECT_EQ(lastLine(pane), notice);
    dlg->CommandEdit()->clear();
  }
  // The Hex pane's echo taken into the command line (copied and pasted):
  // its whole line, or its brackets alone.
  CScrollEdit* hexPane = dlg->HexPane();
  for (const char* shown : {"[AT+CACM=****]", "[********]"}) {
    QTextBlock echo = hexPane->document()->firstBlock();
    while (echo.isValid() && !echo.text().endsWith(QLatin1String(shown))) echo = echo.next();
    ASSERT_TRUE(echo.isValid()) << shown << hexPane->toPlainText().toStdString();
    for (bool bracketsOnly : {false, true}) {
      SCOPED_TRACE(std::string(shown) + (bracketsOnly ? " alone" : " with its bytes"));
      QTextCursor c(echo);
      if (bracketsOnly) c.setPosition(echo.position() + echo.text().indexOf(QLatin1Char('[')));
      c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
      hexPane->setTextCursor(c);
      hexPane->copy();
      dlg->CommandEdit()->clear();
      dlg->CommandEdit()->paste();
      ASSERT_TRUE(dlg->CommandEdit()->Bytes().endsWith(shown));
      QTest::keyClick(dlg->CommandEdit(), Qt::Key_Return);
      Drain();
      EXPECT_EQ(ch.dev().TakeSent(), "");
      EXPECT_EQ(lastLine(pane), notice);
    }
  }
  dlg->CommandEdit()->clear();

  struct Row {
    int block;
    bool enter;  // Enter on the selected line, else a double-click
  } rows[] = {{0, false}, {1, true}, {3, false}, {6, false}, {6, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.block);
    const QTextBlock block = pane->document()->findBlockByNumber(r.block);
    const std::string line = block.text().toStdString();
    const int lines = pane->document()->blockCount();
    SendAgain(block, r.enter);
    EXPECT_EQ(ch.dev().TakeSent(), "");
    EXPECT_EQ(pane->document()->blockCount(), lines + 1);
    EXPECT_EQ(pane->document()->findBlockByNumber(lines - 1).text().toStdString(), notice);
    // The line stays in the command line as shown: Enter refuses it again.
    EXPECT_EQ(dlg->CommandEdit()->Bytes().toStdString(), line);
    QTest::keyClick(dlg->CommandEdit(), Qt::Key_Return);
    Drain();
    EXPECT_EQ(ch.dev().TakeSent(), "");
    dlg->CommandEdit()->clear();
  }
  // A log file's line taken back into the command line.
  Type("AT+CPIN=****");
  EXPECT_EQ(ch.dev().TakeSent(), "");
  EXPECT_EQ(dlg->CommandEdit()->Bytes(), "AT+CPIN=****");
  // So does a reply refused for its token (an APN that could end it).
  host.autoApn = true;
  host.apn = "we\"b";
  Type("<APN>");
  EXPECT_EQ(ch.dev().TakeSent(), "");
  host.autoApn = false;
  // The prompt still waits for its reply, which goes out with its CR and
  // is shown masked.
  Type("s3cret");
  EXPECT_EQ(ch.dev().TakeSent(), "s3cret\r");
  EXPECT_FALSE(host.passPrompt);
  EXPECT_FALSE(Text().contains("s3cret"));
}

TEST_F(Terminal, EnterInTextPaneSendsSelection) {
  Make();
  Show("AT+CREG?\r\n");
  CScrollEdit* pane = dlg->TextPane();
  QTextCursor c(pane->document()->firstBlock());
  c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  pane->setTextCursor(c);
  QTest::keyClick(pane, Qt::Key_Return);
  EXPECT_EQ(ch.dev().TakeSent(), "AT+CREG?\r");
  pane->setTextCursor(QTextCursor(pane->document()->firstBlock()));  // nothing selected
  QTest::keyClick(pane, Qt::Key_Return);
  EXPECT_EQ(ch.dev().TakeSent(), "");
  EXPECT_TRUE(dlg->CommandEdit()->Bytes().isEmpty());

  // Without a connection nothing happens: the command line keeps its text.
  host.connected = false;
  dlg->CommandEdit()->SetBytes("AT+CSQ");
  pane->setTextCursor(c);
  QTest::keyClick(pane, Qt::Key_Return);
  EXPECT_EQ(dlg->CommandEdit()->Bytes(), "AT+CSQ");
  EXPECT_EQ(ch.dev().TakeSent(), "");
}

// A character the module cannot take as one byte is named, and nothing is
// sent or logged; the command line stays for mending.
TEST_F(Terminal, CharacterOutsideLatin1IsRefusedByName) {
  host.showAlways = true;
  Make();
  dlg->SetLogging(true);
  struct Row {
    QString typed;
    const char* named;
  } rows[] = {{QStringLiteral("AT+CPBW=1,\"12\",129,\"Gr\u00fc\u00dfe \u20ac\""), "\"\u20ac\" (U+20AC)"},
              {QString::fromUcs4(U"AT+CMGS \U0001F600"), "\"\U0001F600\" (U+1F600)"}};
  for (const Row& r : rows) {
    dlg->CommandEdit()->setPlainText(r.typed);
    QTest::keyClick(dlg->CommandEdit(), Qt::Key_Return);
    Drain();
    EXPECT_EQ(ch.dev().TakeSent(), "");
    EXPECT_EQ(dlg->CommandEdit()->toPlainText(), r.typed);
    const std::string text = Text().toStdString();
    EXPECT_NE(text.find(std::string("*** command not sent: ") + r.named + " is not a Latin-1 character"),
              std::string::npos)
        << text;
    dlg->TextPane()->clear();
  }
  // Latin-1 letters go out as their single bytes.
  dlg->CommandEdit()->setPlainText(QStringLiteral("AT+X=\"Gr\u00fc\u00dfe\""));
  QTest::keyClick(dlg->CommandEdit(), Qt::Key_Return);
  EXPECT_EQ(ch.dev().TakeSent(), "AT+X=\"Gr\xfc\xdf" "e\"\r");
  dlg->SetLogging(false);
  std::ifstream f(fs::path(host.dataFolder) / "ATCommands_LogFile.log", std::ios::binary);
  std::stringstream log;
  log << f.rdbuf();
  EXPECT_EQ(log.str().find("AT+CPBW"), std::string::npos);
}

// "0\r" from the module, then a typed command: its echo starts a line.
TEST_F(Terminal, EchoAfterANumericResultStartsItsOwnLine) {
  host.showAlways = true;
  Make();
  Show("0\r");
  Type("ATI");
  Show("ATI\r");
  Show("Zarel\r\n0\r");
  EXPECT_EQ(Text(), "0\nATI\nATI\nZarel\n0");
  // Clearing the view takes the waiting line end with it.
  prompt.yes = true;
  dlg->ClearLog();
  Show("1\r\n");
  EXPECT_EQ(Text(), "1\n");
}

TEST_F(Terminal, InsertButtons) {
  host.showAlways = true;
  Make();
  dlg->CommandEdit()->SetBytes("hello");
  QTest::mouseClick(Find<QPushButton>("m_btnInsCrLf"), Qt::LeftButton);
  EXPECT_EQ(dlg->CommandEdit()->Bytes(), "hello\r\n");
  EXPECT_EQ(ch.dev().TakeSent(), "");
  dlg->CommandEdit()->SetBytes("sms text");
  QTest::mouseClick(Find<QPushButton>("m_btnInsCtrlZ"), Qt::LeftButton);
  Drain();
  EXPECT_EQ(ch.dev().TakeSent(), "sms text\x1a");
  EXPECT_EQ(Text(), "");  // no local echo for an insert button
  QTest::mouseClick(Find<QPushButton>("m_btnInsEsc"), Qt::LeftButton);
  EXPECT_EQ(ch.dev().TakeSent(), "\x1b");
  // Lone CR and LF, and Latin-1, survive the command line.
  dlg->CommandEdit()->SetBytes("a\rb\nc\r\n\xe9\xa0");
  EXPECT_EQ(dlg->CommandEdit()->Bytes(), "a\rb\nc\r\n\xe9\xa0");
  dlg->CommandEdit()->clear();

  dlg->SetSequenceBusy(true);
  QTest::mouseClick(Find<QPushButton>("m_btnInsCtrlC"), Qt::LeftButton);
  EXPECT_EQ(prompt.messages, std::vector<std::string>{"not possible to push this button while sequencing/looping"});
  EXPECT_TRUE(dlg->CommandEdit()->Bytes().isEmpty());
}

TEST_F(Terminal, CommandNotSentIsSaid) {
  host.channel.reset();
  Make();
  Type("AT");
  EXPECT_EQ(Text(), "*** command not sent\n");
}

TEST_F(Terminal, ACommandThatDoesNotFitTheTransmitRingIsNotSentInPart) {
  Make();
  // The module holds the line (flow control): the ring is full but for 3 bytes.
  const std::string held(static_cast<size_t>(ch.channel->TxFree()) - 3, 'x');
  ASSERT_EQ(ch.channel->Write(held), static_cast<int>(held.size()));
  Type("ATI1");
  const std::string sent = ch.dev().TakeSent();
  EXPECT_EQ(sent.size(), held.size());
  EXPECT_EQ(sent.substr(std::min(sent.size(), held.size())), "");  // no "ATI" after it
  EXPECT_EQ(Text(), "*** command not sent\n");
  Type("AT");  // fits
  EXPECT_EQ(ch.dev().TakeSent(), "AT\r");
}

TEST_F(Terminal, ReceivedFromAnotherThreadArrivesInOrderWithoutWaiting) {
  Make();
  std::thread t([this] {
    for (int i = 0; i < 100; ++i) {
      const std::string s = std::to_string(i) + "\r\n";
      dlg->ShowReceivedData(s.data(), static_cast<int>(s.size()));
    }
  });
  t.join();  // finished while the user-interface thread appended nothing
  EXPECT_EQ(Text(), "");
  Drain();
  QString want;
  for (int i = 0; i < 100; ++i) want += QString::number(i) + "\n";
  EXPECT_EQ(Text(), want);
}

// However many blocks came since the last turn, each pane adds them in one
// edit (one change of its document, one layout of what is in view).
TEST_F(Terminal, ManyBlocksAreOneEditOfEachPane) {
  host.hexView = true;
  host.timeIn = true;
  Make();
  dlg->show();
  Drain();
  QSignalSpy textEdits(dlg->TextPane()->document(), &QTextDocument::contentsChange);
  QSignalSpy hexEdits(dlg->HexPane()->document(), &QTextDocument::contentsChange);
  std::thread t([this] {
    for (int i = 0; i < 2000; ++i) {
      const std::string s = "+CSQ: " + std::to_string(i) + ",99\r\n";
      dlg->ShowReceivedData(s.data(), static_cast<int>(s.size()));
    }
  });
  t.join();
  Drain();
  EXPECT_EQ(textEdits.count(), 1);
  EXPECT_EQ(hexEdits.count(), 1);
  const QTextDocument* text = dlg->TextPane()->document();
  ASSERT_EQ(text->blockCount(), 2001);
  for (int i : {0, 999, 1999})
    EXPECT_EQ(text->findBlockByNumber(i).text(), "14:05:07.123- +CSQ: " + QString::number(i) + ",99");
  EXPECT_EQ(dlg->HexPane()->document()->blockCount(), 2001);
}

// More than one turn's share: the rest follows in later turns, in order,
// without another block having to come.
TEST_F(Terminal, TextBeyondATurnsShareFollowsInLaterTurns) {
  host.scrollback = 0;
  Make();
  std::thread t([this] {
    std::string block;
    for (int i = 0; i < 60000; ++i) {
      block += "+CREG: 1," + std::to_string(i) + "\r\n";
      if (block.size() > 4000) {
        dlg->ShowReceivedData(block.data(), static_cast<int>(block.size()));
        block.clear();
      }
    }
    dlg->ShowReceivedData(block.data(), static_cast<int>(block.size()));
  });
  t.join();
  const QTextDocument* doc = dlg->TextPane()->document();
  QElapsedTimer waited;
  waited.start();
  while (doc->blockCount() < 60001 && waited.elapsed() < 10000) QCoreApplication::processEvents();
  ASSERT_EQ(doc->blockCount(), 60001);
  for (int i : {0, 12345, 59999}) EXPECT_EQ(doc->findBlockByNumber(i).text(), "+CREG: 1," + QString::number(i));
}

// A stream's large buffers (a pane's text doubling, the receive thread's
// blocks) land on pages touched ahead: the heap's free top is kept large,
// and a thread's buffer comes from that same heap, not from a heap of its
// own that is unmapped once empty.
TEST(PaneHeap, AStreamFindsTheHeapsTopFreeAndEveryThreadTakesFromIt) {
#ifdef __GLIBC__
  if (!HeapAhead::Active()) GTEST_SKIP() << "a sanitizer's allocator";
  HeapAhead::Prepare();
  EXPECT_GE(mallinfo2().keepcost, size_t{32} << 20);
  char* block = nullptr;
  std::thread([&block] { block = static_cast<char*>(std::malloc(size_t{4} << 20)); }).join();
  ASSERT_NE(block, nullptr);
  // A thread's own heap is mapped far above the program's, which ends at
  // the break.
  EXPECT_LT(block, static_cast<char*>(sbrk(0)));
  std::free(block);
#else
  GTEST_SKIP() << "not the GNU C library";
#endif
}

TEST_F(Terminal, LampsAndToggles) {
  Make();
  MMStatusBar* bar = dlg->StatusBar();
  auto icons = [&] {
    std::vector<std::string> v;
    for (int p = CCustomDlg::kPaneDsr; p <= CCustomDlg::kPaneDtr; ++p) v.push_back(bar->PaneIconName(p).toStdString());
    return v;
  };
  ch.dev().SetLineWord(kLineDsr | kLineCts | kLineRts);
  dlg->UpdateLineLamps();
  EXPECT_EQ(icons(), (std::vector<std::string>{"lamp_in_on", "lamp_in_off", "lamp_in_off", "lamp_in_on",
                                               "lamp_out_on", "lamp_out_off"}));
  // Double-click on the DTR pane raises DTR.
  dlg->show();
  QWidget* dtrPane = bar->findChild<QWidget*>("statusPane8");
  QTest::mouseDClick(dtrPane, Qt::LeftButton, {}, dtrPane->rect().center());
  int word = 0;
  ch.dev().GetLineStatus(&word);
  EXPECT_TRUE(word & kLineDtr);
  EXPECT_EQ(bar->PaneIconName(CCustomDlg::kPaneDtr), "lamp_out_on");

  host.flow = 2;
  dlg->UpdateLineLamps();
  EXPECT_EQ(icons()[4], "lamp_out_none");
  EXPECT_EQ(icons()[5], "lamp_out_none");
  QTest::mouseDClick(dtrPane, Qt::LeftButton, {}, dtrPane->rect().center());
  ch.dev().GetLineStatus(&word);
  EXPECT_TRUE(word & kLineDtr);  // not under manual control: unchanged

  host.channel.reset();
  dlg->UpdateLineLamps();
  EXPECT_EQ(icons(), (std::vector<std::string>{"lamp_in_none", "lamp_in_none", "lamp_in_none", "lamp_out_none",
                                               "lamp_out_none", "lamp_out_none"}));
}

std::string ReadAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST_F(Terminal, LoggingAndLogFileName) {
  fs::create_directories(host.dataFolder);
  std::ofstream(fs::path(host.dataFolder) / "ATCommands_LogFile.log") << "old";
  Make();
  EXPECT_EQ(dlg->LogFileName(), "ATCommands_LogFile1.log");
  // The pane names the file; its tooltip says where it lies.
  QWidget* logPane = dlg->StatusBar()->findChild<QWidget*>("statusPane0");
  const fs::path logPath = fs::path(host.dataFolder) / "ATCommands_LogFile1.log";
  EXPECT_EQ(dlg->StatusBar()->PaneTip(0).toStdString(), logPath.string());
  EXPECT_EQ(logPane->toolTip(), PlainToolTip(QString::fromStdString(logPath.string())));
  EXPECT_FALSE(fs::exists(logPath));
  Find<QAction>("actionLogging")->trigger();
  EXPECT_TRUE(fs::exists(logPath));  // created when logging is switched on
  EXPECT_TRUE(dlg->IsLogging());
  EXPECT_EQ(dlg->StatusBar()->PaneText(0), "Log file: ATCommands_LogFile1.log");
  EXPECT_FALSE(Find<QAction>("actionSetLogFileName")->isEnabled());
  dlg->SetLogFileName();
  EXPECT_EQ(prompt.messages, std::vector<std::string>{"Stop logging before changing log file name"});
  Type("AT");
  Show("AT\r\r\nOK\r\npart");
  Find<QAction>("actionLogging")->trigger();
  EXPECT_EQ(dlg->StatusBar()->PaneText(0), "No Log");
  // The sent line ends CR LF once; the module's echo keeps its CR.
  EXPECT_EQ(ReadAll(logPath),
            "09/02/2023 14:05:07.123 >>>:  AT\r\n09/02/2023 14:05:07.123 <<<:  AT\r\r\n"
            "09/02/2023 14:05:07.123 <<<:  OK\r\n09/02/2023 14:05:07.123 <<<:  part\r\n");

  prompt.savePath = (dir / "mine").string();
  dlg->SetLogFileName();
  EXPECT_EQ(prompt.askedIn, host.dataFolder);  // the dialog opens in the data folder
  EXPECT_EQ(dlg->LogFileName(), "mine.log");
  EXPECT_EQ(dlg->StatusBar()->PaneTip(0).toStdString(), (dir / "mine.log").string());
  dlg->SetLogging(true);
  EXPECT_EQ(dlg->StatusBar()->PaneText(0), "Log file: mine.log");
}

// Links planted in the data folder after the terminal chose its log name:
// the log goes to a free name of its own, never where a link points; the
// data folder is the user's alone.
TEST_F(Terminal, LogFileGoesNeitherThroughALinkNorIntoAnotherFile) {
  Make();
  const fs::path data(host.dataFolder);
  EXPECT_EQ(fs::status(data).permissions(), fs::perms::owner_all);
  EXPECT_EQ(dlg->LogFileName(), "ATCommands_LogFile.log");
  fs::create_directories(dir / "elsewhere");
  const fs::path target = dir / "elsewhere" / "created";
  const fs::path other = dir / "elsewhere" / "other";
  std::ofstream(other) << "keep";
  fs::create_symlink(target, data / "ATCommands_LogFile.log");
  fs::create_symlink(other, data / "ATCommands_LogFile1.log");
  Find<QAction>("actionLogging")->trigger();
  ASSERT_TRUE(dlg->IsLogging());
  EXPECT_EQ(dlg->LogFileName(), "ATCommands_LogFile2.log");
  EXPECT_EQ(dlg->StatusBar()->PaneText(0), "Log file: ATCommands_LogFile2.log");
  Show("+CIMI: 222015602345678\r\n");
  dlg->SetLogging(false);
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(ReadAll(other), "keep");
  const fs::path log = data / "ATCommands_LogFile2.log";
  EXPECT_EQ(ReadAll(log), "09/02/2023 14:05:07.123 <<<:  +CIMI: 222015602345678\r\n");
  EXPECT_EQ(fs::status(log).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  // Its own file, once made, is appended to when logging starts again.
  dlg->SetLogging(true);
  EXPECT_EQ(dlg->LogFileName(), "ATCommands_LogFile2.log");
  EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(Terminal, LoggingIntoAFolderThatCannotBeWrittenIsRefusedAtOnce) {
  Make();
  prompt.savePath = (dir / "no" / "such" / "x.log").string();
  dlg->SetLogFileName();
  Find<QAction>("actionLogging")->trigger();
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_NE(prompt.messages[0].find("no/such/x.log: No such file or directory"), std::string::npos)
      << prompt.messages[0];
  EXPECT_FALSE(dlg->IsLogging());
  EXPECT_FALSE(Find<QAction>("actionLogging")->isChecked());
  EXPECT_TRUE(Find<QAction>("actionSetLogFileName")->isEnabled());
  EXPECT_EQ(dlg->StatusBar()->PaneText(0), "No Log");
}

TEST_F(Terminal, LogErrorGivesOneNoticeOnTheUiThread) {
  Make();
  fs::create_directories(dir / "gone");
  prompt.savePath = (dir / "gone" / "x.log").string();
  dlg->SetLogFileName();
  dlg->SetLogging(true);
  ASSERT_TRUE(dlg->IsLogging());
  fs::remove_all(dir / "gone");  // taken away while logging
  std::thread t([this] {
    for (int i = 0; i < 5; ++i) dlg->ShowReceivedData("L\r\n", 3);
  });
  t.join();
  EXPECT_TRUE(prompt.messages.empty());  // nothing shown from the worker
  Drain();
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_FALSE(dlg->IsLogging());
  EXPECT_FALSE(Find<QAction>("actionLogging")->isChecked());
  EXPECT_EQ(dlg->StatusBar()->PaneText(0), "No Log");
}

TEST_F(Terminal, CheckBoxesMirrorHostSettings) {
  host.timeIn = true;
  Make();
  EXPECT_TRUE(Find<QCheckBox>("m_chkTimeStamp")->isChecked());
  Find<QCheckBox>("m_chkHexView")->click();
  Find<QCheckBox>("m_chkLocalEcho")->click();
  EXPECT_TRUE(host.hexView);
  EXPECT_TRUE(host.showAlways);
  EXPECT_TRUE(dlg->Display().HexView());
  Show("x\r\n");
  EXPECT_FALSE(dlg->HexPane()->toPlainText().isEmpty());
}

TEST_F(Terminal, ToolbarClicksWithinTheRelayDelayPressTheMainButtonOnce) {
  Make();
  host.connectEnabled = true;
  host.disconnectEnabled = true;
  for (const char* name : {"m_connectRelay", "m_disconnectRelay"}) {
    auto* relay = dlg->findChild<QTimer*>(name);
    ASSERT_NE(relay, nullptr) << name;
    EXPECT_EQ(relay->interval(), 150) << name;
    relay->setInterval(0);  // due at the next pass of the event loop
  }
  dlg->SetConnectBarState(true, true);
  for (const char* action : {"actionConnect", "actionDisconnect"}) {
    Find<QAction>(action)->trigger();
    Find<QAction>(action)->trigger();  // a double click
  }
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(host.connectPresses, 1);
  EXPECT_EQ(host.disconnectPresses, 1);
  EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(Terminal, RelaysClearFontsAndClose) {
  Make();
  host.connectEnabled = false;
  dlg->PressMainConnect();
  EXPECT_EQ(host.connectPresses, 0);
  EXPECT_EQ(prompt.messages, std::vector<std::string>{"Start button not enabled"});
  EXPECT_FALSE(Find<QAction>("actionConnect")->isEnabled());
  host.disconnectEnabled = true;
  dlg->PressMainDisconnect();
  EXPECT_EQ(host.disconnectPresses, 1);

  Show("abc\r\n");
  prompt.yes = false;
  dlg->ClearLog();
  EXPECT_EQ(Text(), "abc\n");
  prompt.yes = true;
  dlg->ClearLog();
  EXPECT_EQ(Text(), "");
  EXPECT_TRUE(dlg->TextPane()->isReadOnly());

  QFont editFont = dlg->CommandEdit()->font();
  editFont.setPixelSize(16);
  dlg->CommandEdit()->setFont(editFont);
  const int editPx = 16;
  dlg->GrowFont();
  EXPECT_EQ(dlg->TextPane()->font().pixelSize(), 14);
  EXPECT_EQ(dlg->HexPane()->font().pixelSize(), 14);
  for (int i = 0; i < 6; ++i) dlg->GrowFont();
  EXPECT_EQ(dlg->TextFontHeight(), 20);
  EXPECT_EQ(QFontInfo(dlg->CommandEdit()->font()).pixelSize(), editPx);  // Grow leaves it
  dlg->ShrinkFont();
  EXPECT_EQ(QFontInfo(dlg->CommandEdit()->font()).pixelSize(), editPx - 2);
  for (int i = 0; i < 8; ++i) dlg->ShrinkFont();
  EXPECT_EQ(dlg->TextFontHeight(), 10);
  EXPECT_EQ(dlg->HexPane()->font().pixelSize(), 10);
  EXPECT_EQ(QFontInfo(dlg->CommandEdit()->font()).pixelSize(), 10);

  dlg->show();
  dlg->close();
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_EQ(host.closed, 1);
}

// The panes keep a bounded scrollback: the oldest lines go, a view at the
// end follows, a view scrolled up stays on its text.
struct TerminalPanes : Terminal {
  void Lines(int from, int to) {
    std::string s;
    for (int i = from; i < to; ++i) s += "line " + std::to_string(i) + "\r\n";
    Show(s);
  }
  QString TopLine(CScrollEdit* pane) { return pane->cursorForPosition(QPoint(2, 2)).block().text(); }
};

TEST_F(TerminalPanes, OldestLinesGoAndTheViewStaysWhereTheUserPutIt) {
  host.scrollback = 100;
  Make();
  dlg->resize(800, 600);
  dlg->show();
  Drain();
  CScrollEdit* pane = dlg->TextPane();
  auto lines = [&] { return pane->document()->blockCount() - 1; };  // the empty block after the last break
  Lines(0, 250);
  EXPECT_EQ(lines(), 100);
  EXPECT_EQ(pane->document()->firstBlock().text(), "line 150");
  EXPECT_TRUE(pane->AtEnd());
  EXPECT_EQ(pane->document()->lastBlock().previous().text(), "line 249");
  // The oldest lines go in batches, once the pane is a quarter over.
  Lines(250, 275);
  EXPECT_EQ(lines(), 125);
  Lines(275, 276);
  EXPECT_EQ(lines(), 100);
  EXPECT_EQ(pane->document()->firstBlock().text(), "line 176");

  // Scrolled up: new lines and the lines dropped above leave the view on
  // the same text.
  pane->verticalScrollBar()->setValue(30);
  ASSERT_EQ(TopLine(pane), "line 206");
  Lines(276, 306);
  EXPECT_EQ(pane->document()->firstBlock().text(), "line 206");
  EXPECT_EQ(TopLine(pane), "line 206");
  EXPECT_FALSE(pane->AtEnd());
  // Once its text is gone the view stays at the top.
  Lines(306, 400);
  EXPECT_EQ(pane->document()->firstBlock().text(), "line 300");
  EXPECT_EQ(TopLine(pane), "line 300");
  EXPECT_EQ(pane->verticalScrollBar()->value(), 0);

  // Back at the end, it follows again.
  pane->verticalScrollBar()->setValue(pane->verticalScrollBar()->maximum());
  Lines(400, 410);
  EXPECT_TRUE(pane->AtEnd());
  EXPECT_EQ(pane->document()->lastBlock().previous().text(), "line 409");

  // A command sent is followed by its answer: the pane goes to its end.
  pane->verticalScrollBar()->setValue(0);
  Type("AT");
  EXPECT_TRUE(pane->AtEnd());
}

// The user-interface thread fell behind by more than a pane keeps: what
// the pane would drop right after adding it is never added, the pane shows
// the stream's end from a line start, and a view scrolled up goes to the top.
TEST_F(TerminalPanes, FallenBehindByMoreThanTheScrollbackShowsTheEnd) {
  host.scrollback = 100;
  Make();
  dlg->resize(800, 600);
  dlg->show();
  Lines(0, 200);
  CScrollEdit* pane = dlg->TextPane();
  pane->verticalScrollBar()->setValue(10);
  QSignalSpy edits(pane->document(), &QTextDocument::contentsChange);
  std::thread t([this] {
    for (int i = 200; i < 2200; ++i) {
      const std::string s = "line " + std::to_string(i) + "\r\n";
      dlg->ShowReceivedData(s.data(), static_cast<int>(s.size()));
    }
  });
  t.join();
  Drain();
  const QTextDocument* doc = pane->document();
  const int lines = doc->blockCount() - 1;
  EXPECT_GE(lines, 100);
  EXPECT_LE(lines, 125);
  EXPECT_EQ(doc->firstBlock().text(), "line " + QString::number(2200 - lines));
  EXPECT_EQ(doc->lastBlock().previous().text(), "line 2199");
  EXPECT_EQ(pane->verticalScrollBar()->value(), 0);
  EXPECT_LE(edits.count(), 3);  // emptied, then one edit (and the trim)
}

TEST_F(TerminalPanes, LongLinesAreBoundedTooAndZeroKeepsEverything) {
  host.scrollback = 20;
  host.hexView = true;
  Make();
  // A stream without line ends: display lines of a bounded length, the
  // oldest whole ones cut.
  const std::string block(4096, 'x');
  for (int i = 0; i < 3; ++i) Show(block);
  const QTextDocument* text = dlg->TextPane()->document();
  EXPECT_LE(text->characterCount() - 1, 20 * CScrollEdit::kCharsPerLine);
  EXPECT_GT(text->characterCount() - 1, 20 * CScrollEdit::kCharsPerLine - CPaneQueue::kLineChars - 1);
  EXPECT_EQ(text->lastBlock().text(), QString(CPaneQueue::kLineChars, QChar(u'x')));
  // The Hex pane's 4,096-byte lines: whole lines go while over the bound.
  EXPECT_LE(dlg->HexPane()->document()->characterCount(), 20 * CScrollEdit::kHexCharsPerLine + 1);
  EXPECT_GT(dlg->HexPane()->document()->characterCount(), 1);

  host.scrollback = 0;
  host.hexView = false;
  dlg->ApplyHostSettings();
  const int before = text->blockCount();
  Lines(0, 500);
  // The x line had filled its display line: "line 0" goes on in the next.
  EXPECT_EQ(text->blockCount(), before + 501);  // and the empty block after the last break
  EXPECT_EQ(text->findBlockByNumber(before).text(), "line 0");
}

// Megabytes without a line end (binary on the AT port, a hex dump): the
// Text pane shows them as display lines of a bounded length, so that no
// turn lays out a line that grows with the stream. The trim by the
// scrollback goes on in whole display lines, what is kept is the stream's
// end in order, and the lines after it are shown as usual.
TEST_F(TerminalPanes, ALongLineWithoutLineEndsIsShownInBoundedDisplayLines) {
  constexpr int kLine = static_cast<int>(CPaneQueue::kLineChars);
  host.scrollback = 10000;  // 1.28 million characters
  Make();
  dlg->resize(800, 600);
  dlg->show();
  Drain();
  QTextDocument* doc = dlg->TextPane()->document();
  int longest = 0, changes = 0;
  QObject::connect(doc, &QTextDocument::contentsChange, [&](int from, int, int) {
    ++changes;
    longest = std::max({longest, doc->findBlock(from).length() - 1, doc->lastBlock().length() - 1});
  });
  std::mt19937 rng(3);
  std::string stream;
  while (stream.size() < 3u << 20) {
    const char c = static_cast<char>(rng() % 256);
    if (c != '\r' && c != '\n') stream += c;
  }
  for (size_t at = 0; at < stream.size(); at += 65536) {
    dlg->ShowReceivedData(stream.data() + at, static_cast<int>(std::min<size_t>(65536, stream.size() - at)));
    QCoreApplication::processEvents();
  }
  Show("\r\nOK\r\n");
  for (int i = 0; i < 100 && doc->lastBlock().previous().text() != "OK"; ++i) QCoreApplication::processEvents();
  ASSERT_EQ(doc->lastBlock().previous().text(), "OK");
  for (int i = 0; i < 50 && dlg->TextPane()->OverScrollback(); ++i) QCoreApplication::processEvents();
  EXPECT_GT(changes, 10);
  EXPECT_LE(longest, kLine);

  // Every display line but the first (cut where the trim or the queue
  // dropped the oldest) and the last of the long line is full; joined they
  // are the end of the stream, NUL left out as always and a control
  // character (no glyph) shown as U+FFFD.
  QString shown;
  QTextBlock b = doc->firstBlock();
  for (; b.isValid() && b.text() != "OK"; b = b.next()) {
    EXPECT_LE(b.length() - 1, kLine);
    if (b != doc->firstBlock() && b.next().text() != "OK") {
      EXPECT_EQ(b.length() - 1, kLine) << b.blockNumber();
    }
    shown += b.text();
  }
  QString expected;
  for (char ch : stream) {
    const auto c = static_cast<unsigned char>(ch);
    if (c != 0) expected += (c < 0x20 && c != '\t') || (c >= 0x7f && c < 0xa0) ? QChar(0xfffd) : QChar(c);
  }
  EXPECT_GE(shown.size(), 10000 * CScrollEdit::kCharsPerLine - kLine);
  ASSERT_LE(shown.size(), expected.size());
  EXPECT_TRUE(expected.endsWith(shown));
  EXPECT_LE(doc->characterCount(), 10000 * CScrollEdit::kCharsPerLine * 5 / 4 + 4);  // trims owed from a quarter over
}

// A time stamp starts a received line, never its continuation.
TEST_F(TerminalPanes, ADisplayLineThatContinuesALongLineHasNoTimeStamp) {
  constexpr int kLine = static_cast<int>(CPaneQueue::kLineChars);
  host.timeIn = true;
  Make();
  Show(std::string(2 * kLine, 'x'));
  Show("\r\nOK\r\n");
  const QTextDocument* doc = dlg->TextPane()->document();
  ASSERT_EQ(doc->blockCount(), 5);  // three display lines of x, OK, the empty end
  const QString stamp = QString::fromStdString(TimePrefix(localClock.t));
  EXPECT_TRUE(doc->findBlockByNumber(0).text().startsWith(stamp));
  EXPECT_EQ(doc->findBlockByNumber(1).text(), QString(kLine, QChar(u'x')));
  EXPECT_EQ(doc->findBlockByNumber(2).text(), QString(stamp.size(), QChar(u'x')));
  EXPECT_EQ(doc->findBlockByNumber(3).text(), stamp + "OK");
}

// Under a stream the turns stay short: a trim removes its lines in pieces
// over several turns, and a pane whose appends were slow takes less in its
// next turn. Nothing is lost or reordered either way.
TEST_F(TerminalPanes, TrimsAndAppendsAreSpreadOverShortTurns) {
  host.scrollback = 16000;
  Make();
  CScrollEdit* pane = dlg->TextPane();
  QTextDocument* doc = pane->document();
  std::vector<int> counts;
  QObject::connect(doc, &QTextDocument::blockCountChanged, [&](int n) { counts.push_back(n); });
  auto settle = [&](int lastLine) {
    for (int i = 0; i < 200 && doc->lastBlock().previous().text() != "line " + QString::number(lastLine); ++i)
      QCoreApplication::processEvents();
  };
  Lines(0, 20500);  // a quarter over: 4,500 lines to drop
  settle(20499);
  for (int i = 0; i < 50 && pane->OverScrollback(); ++i) QCoreApplication::processEvents();
  ASSERT_FALSE(counts.empty());
  for (size_t i = 1; i < counts.size(); ++i)
    EXPECT_LE(counts[i - 1] - counts[i], CScrollEdit::kTrimPieceLines) << "edit " << i;
  EXPECT_EQ(doc->blockCount() - 1, 16000);
  EXPECT_EQ(doc->firstBlock().text(), "line 4500");

  // An append that took 50 ms: the next takes what 8 ms would have.
  host.scrollback = 0;
  dlg->ApplyHostSettings();
  bool slow = true;
  std::vector<int> added;
  QObject::connect(doc, &QTextDocument::contentsChange, [&](int, int, int n) {
    added.push_back(n);
    if (slow) clock.Advance(50);
  });
  Lines(20500, 30000);  // 104,500 characters in 50 ms: 16,720 in 8 ms
  slow = false;
  added.clear();
  Lines(30000, 60000);  // 330,000 characters, one share before
  settle(59999);
  ASSERT_GT(added.size(), 1u);
  EXPECT_LE(added.front(), 16720 + 11);  // up to a line over
  EXPECT_EQ(doc->blockCount() - 1, 16000 + 9500 + 30000);
  for (int i : {16000, 25500, 55499}) EXPECT_EQ(doc->findBlockByNumber(i).text(), "line " + QString::number(i + 4500));
}

// A pane behind the other tab takes no part of a stream that outruns its
// share: the text waits (no more than the pane keeps) until the pane is
// shown, while the pane in view goes on as before.
TEST_F(TerminalPanes, APaneOutOfViewTakesItsTextWhenShown) {
  host.hexView = true;
  Make();
  dlg->resize(800, 600);
  dlg->show();
  Drain();
  QSignalSpy hexEdits(dlg->HexPane()->document(), &QTextDocument::contentsChange);
  std::string stream;
  for (int i = 0; stream.size() < 1000000; ++i) stream += "+CSQ: 17,99 line " + std::to_string(i) + "\r\n";
  const std::string last = stream.substr(stream.rfind("line "));
  dlg->ShowReceivedData(stream.data(), static_cast<int>(stream.size()));
  QTextDocument* text = dlg->TextPane()->document();
  for (int i = 0; i < 200 && !text->lastBlock().previous().text().endsWith(QString::fromStdString(last).trimmed()); ++i)
    QCoreApplication::processEvents();
  EXPECT_TRUE(text->lastBlock().previous().text().endsWith(QString::fromStdString(last).trimmed()));
  EXPECT_EQ(hexEdits.count(), 0);
  Show("after\r\n");  // the pane in view is not held up by the one waiting
  EXPECT_TRUE(text->lastBlock().previous().text().endsWith("after"));
  EXPECT_EQ(hexEdits.count(), 0);

  Find<QTabWidget>("m_wndTabs")->setCurrentIndex(1);
  const QString end = QStringLiteral("61 66 74 65 72 0d 0a ");  // "after\r\n"
  QTextDocument* hex = dlg->HexPane()->document();
  for (int i = 0; i < 200 && !hex->lastBlock().previous().text().endsWith(end); ++i) QCoreApplication::processEvents();
  EXPECT_TRUE(hex->lastBlock().previous().text().endsWith(end));
  QString bytes;
  for (char c : last) bytes += QString::asprintf("%02x ", static_cast<unsigned char>(c));
  EXPECT_TRUE(hex->toPlainText().contains(bytes));
}

// The view's own changes keep a following pane at its end: a line wider
// than the pane brings the horizontal scroll bar, which takes a line of
// the view.
TEST_F(TerminalPanes, AWideLineDoesNotStopTheFollowing) {
  Make();
  dlg->resize(800, 600);
  dlg->show();
  Drain();
  CScrollEdit* pane = dlg->TextPane();
  Lines(0, 100);
  ASSERT_FALSE(pane->horizontalScrollBar()->isVisible());
  Show(std::string(400, 'w') + "\r\n");
  Drain();
  ASSERT_TRUE(pane->horizontalScrollBar()->isVisible());
  EXPECT_TRUE(pane->AtEnd());
  Lines(100, 150);
  EXPECT_TRUE(pane->AtEnd());
  EXPECT_TRUE(pane->Following());
}

TEST_F(TerminalPanes, FontChangeKeepsTheEndInView) {
  Make();
  dlg->resize(800, 600);
  dlg->show();
  Drain();
  Lines(0, 300);
  CScrollEdit* pane = dlg->TextPane();
  ASSERT_TRUE(pane->AtEnd());
  for (int i = 0; i < 4; ++i) {
    dlg->GrowFont();
    Drain();
    EXPECT_TRUE(pane->AtEnd()) << "grow " << i;
  }
  for (int i = 0; i < 5; ++i) {
    dlg->ShrinkFont();
    Drain();
    EXPECT_TRUE(pane->AtEnd()) << "shrink " << i;
  }
  // A view scrolled up keeps its top line.
  pane->verticalScrollBar()->setValue(100);
  dlg->GrowFont();
  Drain();
  EXPECT_EQ(TopLine(pane), "line 100");
}

// The resizer places every managed control on its panel; the status bar
// spans the window at the height its panel gives.
struct TerminalResizing : Terminal {
  QRect Panel(int id) {
    CWndResizer::CPanel* p = CWndResizer::FindPanel(&dlg->Resizer().Root(), std::to_string(id));
    if (auto* split = dynamic_cast<CWndResizer::CSplitPanel*>(p)) p = split->m_pOriginalPanel;
    if (!p) return {};
    return QRect(p->left, p->top, p->Width(), p->Height());
  }
  QWidget* Control(int id) { return dlg->findChild<QWidget*>(TerminalControlNames().at(id)); }
  void ExpectOnPanels() {
    for (const auto& [id, name] : TerminalControlNames()) {
      const QRect panel = Panel(id);
      ASSERT_TRUE(panel.isValid()) << name.toStdString();
      QWidget* w = Control(id);
      ASSERT_EQ(w->parentWidget(), dlg.get()) << name.toStdString();
      if (id == TerminalCtrl::StatusBar)
        EXPECT_EQ(w->geometry(), QRect(0, panel.top(), dlg->width(), panel.height()));
      else
        EXPECT_EQ(w->geometry(), panel) << name.toStdString();
    }
  }
  void ShowAt(QSize size) {
    dlg->resize(size);
    Drain();
    ASSERT_EQ(dlg->size(), size);
  }
};

TEST_F(TerminalResizing, ControlsFollowTheWindowOntoTheirPanels) {
  Make();
  EXPECT_EQ(dlg->minimumSize(), QSize(650, 450));
  EXPECT_EQ(dlg->maximumSize(), QSize(3840, 2048));
  dlg->show();
  Drain();
  EXPECT_EQ(dlg->findChild<QWidget*>("logSplitter"), nullptr);
  EXPECT_EQ(dlg->layout(), nullptr);
  ExpectOnPanels();
  const QRect execute0 = Control(TerminalCtrl::Execute)->geometry();
  const QRect localEcho0 = Control(TerminalCtrl::LocalEcho)->geometry();
  const QRect insEsc0 = Control(TerminalCtrl::InsEsc)->geometry();
  const QSize size0 = dlg->size();

  ShowAt(QSize(1100, 800));
  ExpectOnPanels();
  const QPoint grown(1100 - size0.width(), 800 - size0.height());
  EXPECT_EQ(Control(TerminalCtrl::Execute)->geometry(), execute0.translated(grown));
  EXPECT_EQ(Control(TerminalCtrl::LocalEcho)->geometry(), localEcho0.translated(grown.x(), 0));
  EXPECT_EQ(Control(TerminalCtrl::InsEsc)->geometry(), insEsc0.translated(0, grown.y()));

  // The smallest window: everything still inside, nothing on top of another.
  ShowAt(QSize(650, 450));
  ExpectOnPanels();
  std::vector<std::pair<QString, QRect>> placed;
  for (const auto& [id, name] : TerminalControlNames()) placed.emplace_back(name, Control(id)->geometry());
  for (size_t a = 0; a < placed.size(); ++a) {
    EXPECT_TRUE(dlg->rect().contains(placed[a].second)) << placed[a].first.toStdString();
    for (size_t b = a + 1; b < placed.size(); ++b)
      EXPECT_FALSE(placed[a].second.intersects(placed[b].second))
          << placed[a].first.toStdString() << " / " << placed[b].first.toStdString();
  }
}

TEST_F(TerminalResizing, DraggingTheBarMovesItAndLetsTheMouseGo) {
  Make();
  dlg->show();
  Drain();
  auto* container = dynamic_cast<CWndResizer::CSplitContainer*>(
      CWndResizer::FindPanel(&dlg->Resizer().Root(), kTerminalSplitContainer));
  ASSERT_NE(container, nullptr);
  CWndResizer::CRect bar;
  container->GetSplitterRect(bar);
  QWidget* tree = Control(TerminalCtrl::CommandTree);
  QWidget* tabs = Control(TerminalCtrl::LogTabs);
  const QRect tree0 = tree->geometry(), tabs0 = tabs->geometry();
  ASSERT_EQ(bar.left, tree0.right() + 1);
  ASSERT_EQ(bar.right, tabs0.left());

  const QPoint on((bar.left + bar.right) / 2, (bar.top + bar.bottom) / 2);
  // Straight to the window, as the window system delivers them.
  auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(at), dlg->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(dlg.get(), &e);
  };
  mouse(QEvent::MouseMove, on, Qt::NoButton, Qt::NoButton);
  ASSERT_EQ(QWidget::mouseGrabber(), dlg.get());
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::SizeHorCursor);

  mouse(QEvent::MouseButtonPress, on, Qt::LeftButton, Qt::LeftButton);
  mouse(QEvent::MouseMove, on + QPoint(80, 10), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(tree->geometry(), tree0.adjusted(0, 0, 80, 0));
  EXPECT_EQ(tabs->geometry(), tabs0.adjusted(80, 0, 0, 0));
  mouse(QEvent::MouseButtonRelease, tabs->geometry().center(), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(tree->geometry(), tree0.adjusted(0, 0, 80, 0));

  // A later resize keeps the dragged share.
  ShowAt(dlg->size() + QSize(200, 0));
  EXPECT_GT(tree->width(), tree0.width() + 80);
  ExpectOnPanels();
  while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
}

}  // namespace

// The SMS, Calls, Phonebook and IoT Connectivity buttons hide the AT terminal
// (one feature window at a time); a loop the terminal runs goes on behind,
// and a window's exchange started right after a loop command reads its own
// answers, not the loop's.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include <algorithm>
#include <functional>

#include "CustomDlg.h"
#include "FakeClock.h"
#include "FeatureHost.h"
#include "MainDlgFixture.h"
#include "MfcPPlistSms.h"
#include "MfcPropSheetLS.h"
#include "MyListCtrl.h"
#include "PhonebookDlg.h"
#include "ScrollEdit.h"
#include "VeltraDlg.h"
#include "PauseClocks.h"
#include "EventLoopWait.h"
#include "Session.h"
#include "TreeCtrlX.h"

namespace {

class FeatureButtonsOverALoop : public MainDlgFixture {
 protected:
  void SetUp() override {
    MainDlgFixture::SetUp();
    services.terminalPrompt = &termPrompt;
    ASSERT_NO_FATAL_FAILURE(StartModule("cellular"));
    MakeDialog();
    dlg->m_pDisconnectClock = &clock;
    dlg->m_featureHost->consumeClock = &noPause;
    dlg->m_featureHost->callPauseClock = &noPause;
  }
  int Loops() const {
    const std::vector<std::string> c = sim->Commands();
    return static_cast<int>(std::count(c.begin(), c.end(), std::string("AT+CSQ")));
  }

  // Connected; the terminal's first custom file holds the group "Loop"
  // with the given items; its loop started, the terminal hidden.
  void StartLoop(const char* group) {
    {
      QFile f(services.dataFolder + "ATCommands_Custom0.txt");
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(group);
    }
    CCustomDlg* term = dlg->m_pCustomDlg;
    term->LoadCommandTree();
    CTreeCtrlX* tree = term->CommandTree();
    tree->setCurrentItem(tree->topLevelItem(0));
    term->StartLooping(1);
    ASSERT_TRUE(dlg->Session().RunActive());
  }
  // Runs press from the event loop right after the terminal has written its
  // next command `command` (its line emptied after the write), then waits
  // until it has run.
  void PressRightAfter(const QString& command, const std::function<void()>& press) {
    CEnterEdit* edit = dlg->m_pCustomDlg->CommandEdit();
    bool seen = false, pressed = false;
    QMetaObject::Connection c = QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [&] {
      const QString text = edit->toPlainText();
      if (text == command) {
        seen = true;
      } else if (seen && text.isEmpty()) {
        seen = false;
        QObject::disconnect(c);
        QMetaObject::invokeMethod(
            edit,
            [&] {
              press();
              pressed = true;
            },
            Qt::QueuedConnection);
      }
    });
    ASSERT_TRUE(Until([&] { return pressed; }, 10000));
  }
  int Count(const QString& text, const QString& in) const { return static_cast<int>(in.count(text)); }

  RecordingTerminalPrompt termPrompt;
  FakeClock clock;
  NoPauseClock noPause;
};

TEST_F(FeatureButtonsOverALoop, EachHidesTheTerminalAndTheLoopGoesOn) {
  {
    QFile f(services.dataFolder + "ATCommands_Custom0.txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Loop [300ms]\r\n\t;AT+CSQ\r\n");
  }
  dlg->m_btnConnect->click();
  ASSERT_TRUE(dlg->m_bConnected.load());
  CCustomDlg* term = dlg->m_pCustomDlg;
  QTest::mouseClick(dlg->m_btnAtTerminal, Qt::LeftButton);
  ASSERT_TRUE(term->isVisible());
  term->LoadCommandTree();
  CTreeCtrlX* tree = term->CommandTree();
  tree->setCurrentItem(tree->topLevelItem(0));
  term->StartLooping(1);
  ISession& session = dlg->Session();
  ASSERT_TRUE(session.RunActive());

  const std::pair<QToolButton*, const char*> buttons[] = {{dlg->m_btnSms, "SMS"},
                                                          {dlg->m_btnCalls, "Calls"},
                                                          {dlg->m_btnPhonebook, "Phonebook"},
                                                          {dlg->m_btnConsume, "IoT"}};
  for (const auto& [button, name] : buttons) {
    SCOPED_TRACE(name);
    QTest::mouseClick(dlg->m_btnAtTerminal, Qt::LeftButton);
    ASSERT_TRUE(term->isVisible());
    // A terminal taking in an answer refuses the button; the user presses
    // it again.
    ASSERT_TRUE(Until([&] {
      if (term->isVisible()) QTest::mouseClick(button, Qt::LeftButton);
      return !term->isVisible();
    }));
    EXPECT_TRUE(session.RunActive());
    EXPECT_TRUE(tree->m_bLooping);
    const int before = Loops();
    EXPECT_TRUE(Until([&] { return Loops() >= before + 2; })) << "the loop goes on, hidden";
  }
}

// The terminal loops AT+CREG? and the module answers every command 150 ms
// after it. Right after a loop command went out the user presses Get inbox,
// the phonebook's Get list, and opens IoT Connectivity: each window waits
// for the loop's answer before its own first command, so the SIM is found
// ready, the lists are filled and the consumption settings read; the
// loop's answers all reach the terminal's pane, none twice.
TEST_F(FeatureButtonsOverALoop, AWindowPressedRightAfterALoopCommandReadsItsOwnAnswers) {
  dlg->m_btnConnect->click();
  ASSERT_TRUE(dlg->m_bConnected.load());
  // Each window made once before, so that the press alone is timed.
  dlg->m_btnConsume->click();
  dlg->m_btnPhonebook->click();
  dlg->m_btnSms->click();
  auto* sheet = qobject_cast<CMfcPropSheetLS*>(dlg->m_pSmsSheet);
  auto* book = qobject_cast<CPhonebookDlg*>(dlg->m_pPhonebookDlg);
  CVeltraDlg* veltra = dlg->m_featureHost->ConsumeDlg();
  ASSERT_TRUE(sheet && book && veltra);
  ASSERT_TRUE(termPrompt.shown.empty());
  sim->SetDelay(150);
  ASSERT_NO_FATAL_FAILURE(StartLoop("Loop [300ms]\r\n\t;AT+CREG?\r\n"));

  ASSERT_NO_FATAL_FAILURE(PressRightAfter("AT+CREG?", [&] { sheet->m_pInboxPage->m_btnGetInbox->click(); }));
  EXPECT_EQ(sheet->m_pInboxPage->m_list->rowCount(), 8);  // the SIM's messages
  EXPECT_TRUE(termPrompt.shown.empty()) << termPrompt.shown.front();

  dlg->m_btnPhonebook->click();
  ASSERT_NO_FATAL_FAILURE(PressRightAfter("AT+CREG?", [&] { book->m_btnGetList->click(); }));
  EXPECT_EQ(book->m_list->rowCount(), 7);
  EXPECT_TRUE(termPrompt.shown.empty()) << termPrompt.shown.front();

  ASSERT_NO_FATAL_FAILURE(PressRightAfter("AT+CREG?", [&] { dlg->m_btnConsume->click(); }));
  EXPECT_TRUE(veltra->isVisible());
  EXPECT_TRUE(veltra->TabsEnabled());
  EXPECT_TRUE(termPrompt.shown.empty()) << termPrompt.shown.front();

  dlg->m_pCustomDlg->StopLooping();
  WaitQuiet(400);
  const std::vector<std::string> commands = sim->Commands();
  const int asked = static_cast<int>(std::count(commands.begin(), commands.end(), "AT+CREG?"));
  EXPECT_GE(asked, 3);
  EXPECT_TRUE(Until([&] {
    return Count("+CREG: 0,1", dlg->m_pCustomDlg->TextPane()->toPlainText()) == asked;
  })) << Count("+CREG: 0,1", dlg->m_pCustomDlg->TextPane()->toPlainText()) << " answers shown, " << asked << " asked";
  EXPECT_TRUE(prompt.shown.empty());
}

}  // namespace

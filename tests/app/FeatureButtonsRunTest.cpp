// The SMS, Calls, Phonebook and IoT Connectivity buttons hide the AT terminal
// (one feature window at a time); a loop the terminal runs goes on behind.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include <algorithm>
#include <functional>

#include "CustomDlg.h"
#include "FakeClock.h"
#include "FeatureHost.h"
#include "MainDlgFixture.h"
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

}  // namespace

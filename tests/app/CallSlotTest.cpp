// The main window's Phonebook and Calls buttons and their windows (feature
// slots 2 and 3), offscreen, over the simulated module: a running call is
// hung up and its worker joined before another window shows (also when its
// window was hidden), before Disconnect gives the storages back and closes
// the channel, and at the end of the program; the receive loop has the
// channel again after the call.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include "AppTestSupport.h"
#include "CallDlg.h"
#include "CustomDlg.h"
#include "EventLoopWait.h"
#include "FakeClock.h"
#include "FeatureHost.h"
#include "MainDlgFixture.h"
#include "ModemSim.h"
#include "MyListCtrl.h"
#include "PauseClocks.h"
#include "PhonebookDlg.h"
#include "QuillonDlg.h"
#include "ScrollEdit.h"

namespace {

class CallSlots : public MainDlgFixture {
 protected:
  void SetUp() override {
    MainDlgFixture::SetUp();
    services.terminalPrompt = &termPrompt;
    ASSERT_NO_FATAL_FAILURE(StartModule("cellular"));
    MakeDialog();
    dlg->m_pDisconnectClock = &clock;
    dlg->m_featureHost->callPauseClock = &noPause;
    dlg->m_btnConnect->click();
    ASSERT_TRUE(dlg->m_bConnected.load());
  }
  CCallDlg* Calls() { return qobject_cast<CCallDlg*>(dlg->m_pCallDlg); }
  CPhonebookDlg* Phonebook() { return qobject_cast<CPhonebookDlg*>(dlg->m_pPhonebookDlg); }
  // A call from the window, answered.
  void CallFrom(CCallWindow* w, const char* number) {
    w->m_wndNumber->setText(number);
    w->m_btnDoCall->click();
    ASSERT_TRUE(Until([&] { return w->Report() == "OK"; }));
    ASSERT_EQ(sim->State().calls.size(), 1u);
    sim->ClearReceived();
  }

  RecordingTerminalPrompt termPrompt;
  FakeClock clock;
  NoPauseClock noPause;
};

TEST_F(CallSlots, DisconnectHangsUpFirstThenGivesTheStoragesBack) {
  dlg->m_btnPhonebook->click();
  CPhonebookDlg* w = Phonebook();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->m_btnGetList->isEnabled());
  w->m_btnGetList->click();
  EXPECT_EQ(dlg->m_strSavedPbStorage, "\"SM\"");
  EXPECT_EQ(dlg->m_strSavedMsgStorage, "\"SM\"");
  ASSERT_EQ(w->m_list->rowCount(), 7);
  CallFrom(w, "0612345678");
  EXPECT_TRUE(dlg->m_bRxPause.IsRaised());

  dlg->m_btnDisconnect->click();
  EXPECT_FALSE(dlg->m_bConnected.load());
  EXPECT_EQ(sim->Commands(), (std::vector<std::string>{"ATH", "AT+CPBS=\"SM\"", "AT+CPMS=\"SM\""}));
  EXPECT_TRUE(sim->State().calls.empty());
  EXPECT_FALSE(w->IsCallRunning());
  EXPECT_EQ(w->Report(), "Disconnected");
  EXPECT_FALSE(w->m_btnGetList->isEnabled());
  EXPECT_FALSE(w->m_btnDoCall->isEnabled());
  EXPECT_EQ(w->m_list->rowCount(), 0);
  EXPECT_FALSE(w->m_btnAddEntry->isEnabled());
  EXPECT_FALSE(dlg->m_bRxPause.IsRaised());
}

TEST_F(CallSlots, AnotherWindowShowingHangsUpAndTheReceiveLoopHasTheChannelAgain) {
  dlg->m_btnCalls->click();
  CCallDlg* w = Calls();
  ASSERT_NE(w, nullptr);
  CallFrom(w, "0612345678");
  dlg->m_btnSms->click();
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(sim->Commands(), std::vector<std::string>{"ATH"});
  EXPECT_FALSE(w->IsCallRunning());
  EXPECT_FALSE(dlg->m_bRxPause.IsRaised());
  // What the module says now reaches the terminal again.
  sim->InjectLine("+CMTI: \"SM\",9");
  EXPECT_TRUE(Until([&] { return dlg->m_pCustomDlg->TextPane()->toPlainText().contains("+CMTI: \"SM\",9"); }));

  // A window its close box hid keeps its call until another window shows.
  dlg->m_btnCalls->click();
  CallFrom(w, "0698765432");
  w->close();
  EXPECT_FALSE(w->isVisible());
  EXPECT_TRUE(w->IsCallRunning());
  dlg->m_btnPhonebook->click();
  EXPECT_EQ(sim->Commands(), std::vector<std::string>{"ATH"});
  EXPECT_FALSE(w->IsCallRunning());
  EXPECT_TRUE(Phonebook()->isVisible());
}

TEST_F(CallSlots, TheEndOfTheProgramHangsUp) {
  dlg->m_btnCalls->click();
  CallFrom(Calls(), "0612345678");
  dlg->close();
  EXPECT_EQ(sim->Commands(), std::vector<std::string>{"ATH"});
  EXPECT_TRUE(sim->State().calls.empty());
}

// The module's answer to AT+CPIN? held past the check's 2 s before a second
// number: the call that is up stays known, and the window system's close of
// the main window hangs it up (it sent no ATH and left the call up).
TEST_F(CallSlots, TheEndOfTheProgramHangsUpACallKeptAfterAFailedCheck) {
  dlg->m_btnCalls->click();
  CCallDlg* w = Calls();
  CallFrom(w, "0612345678");
  modemsim::Reply held = modemsim::Reply::Ok({"+CPIN: READY"});
  held.delayMs = 2200;
  sim->SetAnswer("AT+CPIN?", held);
  w->m_wndNumber->setText("0699999999");
  w->m_btnDoCall->click();
  ASSERT_TRUE(Until([&] { return w->Report() == "Error SIM"; }));
  EXPECT_TRUE(w->IsCallRunning());
  dlg->windowHandle()->close();
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_EQ(sim->Commands(), (std::vector<std::string>{"AT+CPIN?", "ATH"}));
  EXPECT_TRUE(sim->State().calls.empty());
}

}  // namespace

// The module's own message and phonebook storages, given back at Disconnect
// whichever window changed them first: the real main dialog with its SMS,
// Calls and phonebook windows over the simulated module, which starts on its
// own storages ("ME").
#include <gtest/gtest.h>

#include <QPushButton>
#include <QElapsedTimer>
#include <QToolButton>

#include <algorithm>
#include <array>

#include "CallDlg.h"
#include "FakeClock.h"
#include "MainDlgFixture.h"
#include "MfcPPlistSms.h"
#include "MfcPropSheetLS.h"
#include "MyListCtrl.h"
#include "PhonebookDlg.h"

namespace {

enum Window { kInbox, kCalls, kPhonebook };
const char* const kNames[] = {"inbox", "calls", "phonebook"};

class Storages : public MainDlgFixture {
 protected:
  void SetUp() override {
    MainDlgFixture::SetUp();
    services.terminalPrompt = &termPrompt;
    ASSERT_NO_FATAL_FAILURE(StartModule("cellular", [this](modemsim::Scenario& s) {
      ASSERT_TRUE(s.Parse("cpbs ME\ncpms ME ME ME\n" + extraScenario));
    }));
    MakeDialog();
    dlg->m_pDisconnectClock = &clock;
  }
  std::string extraScenario;

  // The window's read, as the user asks for it; each changes its storage.
  void Read(Window w) {
    switch (w) {
      case kInbox: {
        dlg->m_btnSms->click();
        auto* sheet = qobject_cast<CMfcPropSheetLS*>(dlg->m_pSmsSheet);
        ASSERT_TRUE(sheet);
        sheet->m_pInboxPage->m_btnGetInbox->click();
        EXPECT_EQ(sheet->m_pInboxPage->m_list->rowCount(), 8);  // the SIM's messages
        EXPECT_EQ(sim->State().cpms[0], "SM");
        break;
      }
      case kCalls: {
        dlg->m_btnCalls->click();
        auto* calls = qobject_cast<CCallDlg*>(dlg->m_pCallDlg);
        ASSERT_TRUE(calls);
        calls->m_btnGetList->click();
        EXPECT_EQ(sim->State().cpbs, "LD");
        break;
      }
      case kPhonebook: {
        dlg->m_btnPhonebook->click();
        auto* book = qobject_cast<CPhonebookDlg*>(dlg->m_pPhonebookDlg);
        ASSERT_TRUE(book);
        book->m_btnGetList->click();
        EXPECT_EQ(book->m_list->rowCount(), 7);
        EXPECT_EQ(sim->State().cpbs, "SM");
        break;
      }
    }
  }
  size_t Count(const std::string& command) {
    const std::vector<std::string> all = sim->Commands();
    return static_cast<size_t>(std::count(all.begin(), all.end(), command));
  }

  RecordingTerminalPrompt termPrompt;
  FakeClock clock;
};

TEST_F(Storages, DisconnectGivesBackTheModulesOwnWhicheverWindowChangesThemFirst) {
  std::array<Window, 3> order = {kInbox, kCalls, kPhonebook};
  do {
    SCOPED_TRACE(std::string(kNames[order[0]]) + ", " + kNames[order[1]] + ", " + kNames[order[2]]);
    dlg->m_btnConnect->click();
    ASSERT_TRUE(dlg->m_bConnected.load());
    sim->ClearReceived();
    for (Window w : order) ASSERT_NO_FATAL_FAILURE(Read(w));
    // Asked once, before the first change.
    EXPECT_EQ(Count("AT+CPBS?"), 1u);
    EXPECT_EQ(Count("AT+CPMS?"), 1u);
    sim->ClearReceived();
    dlg->m_btnDisconnect->click();
    EXPECT_EQ(sim->Commands(), (std::vector<std::string>{"AT+CPBS=\"ME\"", "AT+CPMS=\"ME\""}));
    EXPECT_EQ(sim->State().cpbs, "ME");
    EXPECT_EQ(sim->State().cpms[0], "ME");
  } while (std::next_permutation(order.begin(), order.end()));
  EXPECT_TRUE(prompt.shown.empty());
  EXPECT_TRUE(termPrompt.shown.empty());
}

// Another connection may meet another module, or one whose storages were
// changed meanwhile: each connection records its own.
TEST_F(Storages, EachConnectionRecordsTheStoragesItFinds) {
  dlg->m_btnConnect->click();
  ASSERT_TRUE(dlg->m_bConnected.load());
  ASSERT_NO_FATAL_FAILURE(Read(kCalls));
  dlg->m_btnDisconnect->click();
  EXPECT_EQ(sim->State().cpbs, "ME");

  sim->UpdateState([](modemsim::SimState& s) {
    s.cpbs = "SM";
    s.cpms[0] = "SM";
  });
  dlg->m_btnConnect->click();
  ASSERT_TRUE(dlg->m_bConnected.load());
  // Nothing changed in this connection: nothing is given back.
  sim->ClearReceived();
  dlg->m_btnDisconnect->click();
  EXPECT_TRUE(sim->Commands().empty());

  dlg->m_btnConnect->click();
  ASSERT_TRUE(dlg->m_bConnected.load());
  ASSERT_NO_FATAL_FAILURE(Read(kCalls));
  sim->ClearReceived();
  dlg->m_btnDisconnect->click();
  EXPECT_EQ(sim->Commands(), (std::vector<std::string>{"AT+CPBS=\"SM\"", "AT+CPMS=\"SM\""}));
  EXPECT_EQ(sim->State().cpbs, "SM");
}

// A module that refuses AT+CPBS? (no phonebook storages to ask): its
// refusal ends the wait at once, the message memories are still recorded,
// and Disconnect gives them back after the inbox changed them.
class StoragesRefused : public Storages {
 protected:
  void SetUp() override {
    extraScenario = "AT+CPBS? => ERROR\n";
    Storages::SetUp();
  }
};

TEST_F(StoragesRefused, TheMessageMemoriesAreGivenBackWhenThePhonebookQueryIsRefused) {
  dlg->m_btnConnect->click();
  ASSERT_TRUE(dlg->m_bConnected.load());
  sim->ClearReceived();
  QElapsedTimer t;
  t.start();
  ASSERT_NO_FATAL_FAILURE(Read(kInbox));
  EXPECT_LT(t.elapsed(), 3000);  // not the 4 s the refusal cost before
  EXPECT_EQ(Count("AT+CPBS?"), 1u);
  EXPECT_EQ(Count("AT+CPMS?"), 1u);
  sim->ClearReceived();
  dlg->m_btnDisconnect->click();
  EXPECT_EQ(sim->Commands(), std::vector<std::string>{"AT+CPMS=\"ME\""});
  EXPECT_EQ(sim->State().cpms[0], "ME");
}

// The phonebook's storage held 4.5 s, past its wait, comes in ahead of the
// echo of AT+CPMS?, whose answer comes 150 ms after the echo: the module's
// own message storage is recorded, not the phonebook's "SM", and Disconnect
// gives back "ME".
class StoragesLateAnswer : public Storages {
 protected:
  void SetUp() override {
    extraScenario =
        "AT+CPBS? => +CPBS: \"SM\",10,250 ;; delay=4500\n"
        "AT+CPMS? => +CPMS: \"ME\",0,100,\"ME\",0,100,\"ME\",0,100 ;; delay=150\n";
    Storages::SetUp();
  }
};

TEST_F(StoragesLateAnswer, DisconnectGivesBackTheModulesOwnMessageStorage) {
  dlg->m_btnConnect->click();
  ASSERT_TRUE(dlg->m_bConnected.load());
  ASSERT_NO_FATAL_FAILURE(Read(kInbox));
  // The phonebook's went unanswered in its time: not recorded, and said so.
  EXPECT_EQ(termPrompt.shown, std::vector<std::string>{kStoragesNotSaved});
  sim->ClearReceived();
  dlg->m_btnDisconnect->click();
  EXPECT_EQ(sim->Commands(), std::vector<std::string>{"AT+CPMS=\"ME\""});
  EXPECT_EQ(sim->State().cpms[0], "ME");
}

}  // namespace

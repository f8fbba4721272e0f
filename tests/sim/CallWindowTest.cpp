// The Calls and SIM phonebook windows, offscreen, against the simulated
// module: calls placed, answered, ended by the far end, by the module's
// failure results and by Disconnect; the last-dialled list; a list wanted
// and a second number handed over during a call; the refusals before a dial;
// the phonebook's list, the storages it records, its edits through the entry
// editor; and the layout of both windows and the editor.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <functional>

#include "AddPbEntryDlg.h"
#include "AppTestSupport.h"
#include "AtChannel.h"
#include "CallDlg.h"
#include "EventLoopWait.h"
#include "FakeSession.h"
#include "ModemSim.h"
#include "MyListCtrl.h"
#include "PauseClocks.h"
#include "PhonebookDlg.h"
#include "SimChannel.h"
#include "LayoutCheck.h"

namespace {

std::vector<std::string> Column(CMyListCtrl* list, int column) {
  std::vector<std::string> out;
  for (int r = 0; r < list->rowCount(); ++r) out.push_back(list->item(r, column)->text().toLatin1().toStdString());
  return out;
}

// A window on its own, its session connected to the simulated module.
template <class Window>
class WindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    ASSERT_TRUE(sim.Start());
    session.channel = OpenSimChannel(sim.SlavePath());
    ASSERT_TRUE(session.channel->IsOpen());
    session.connected = true;
    window = std::make_unique<Window>(session);
    window->SetPauseClock(&pauses);
    window->SetConnectionState(true);
    window->show();
  }
  void TearDown() override {
    window.reset();
    session.channel.reset();
    sim.Stop();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
  // Types a number and presses Do call.
  void Dial(const std::string& number) {
    window->m_wndNumber->setText(QString::fromStdString(number));
    window->m_btnDoCall->click();
  }
  bool ReportIs(const std::string& text, int ms = 5000) {
    return Until([&] { return window->Report() == text; }, ms);
  }
  std::vector<std::string> From(size_t first) {
    const std::vector<std::string> all = sim.Commands();
    return {all.begin() + static_cast<long>(std::min(first, all.size())), all.end()};
  }

  modemsim::ModemSim sim;
  FakeSession session;
  InstantPauses pauses;
  std::unique_ptr<Window> window;
};

using CallsWindow = WindowFixture<CCallDlg>;
using PhonebookWindow = WindowFixture<CPhonebookDlg>;

TEST_F(CallsWindow, ACallPlacedAnsweredAndEndedByTheFarEnd) {
  sim.UpdateState([](modemsim::SimState& st) { st.callOutcomes["*"] = {"NO CARRIER", 400}; });
  Dial("0612345678");
  // The worker has the channel; the receive loop is kept off it.
  EXPECT_TRUE(window->IsCallRunning());
  EXPECT_TRUE(session.pause.IsRaised());
  EXPECT_TRUE(window->m_btnDisconnect->isEnabled());
  EXPECT_EQ(window->Report(), "WAIT...");
  // The dial goes out from the worker's thread.
  ASSERT_TRUE(Until([&] { return sim.Commands().size() == 3; }));
  EXPECT_EQ(sim.Commands(), (std::vector<std::string>{"AT+CPIN?", "AT#DIALMODE=0", "ATD0612345678;"}));
  ASSERT_TRUE(ReportIs("OK"));
  ASSERT_TRUE(ReportIs("NO CARRIER"));
  EXPECT_FALSE(window->IsCallRunning());
  EXPECT_FALSE(session.pause.IsRaised());
  EXPECT_FALSE(window->m_btnDisconnect->isEnabled());
  EXPECT_TRUE(window->m_btnDoCall->isEnabled());
  EXPECT_NE(session.echoed.all.find("+CPIN: READY"), std::string::npos);
  EXPECT_NE(session.echoed.all.find("ATD0612345678;\r\nOK\r\nNO CARRIER\r\n"), std::string::npos);
  EXPECT_TRUE(session.shown.empty());
}

// A late error ahead of the echo of AT#DIALMODE=0 (here the tail of the SIM
// check's answer, sent 300 ms after its OK and so after the window's flush)
// is not the dial mode's answer: the number is dialled.
TEST_F(CallsWindow, ALateErrorAheadOfTheDialModesEchoRefusesNothing) {
  modemsim::Reply check = modemsim::Reply::Ok({"+CPIN: READY", "", "OK", "", "ERROR"});
  check.result.clear();
  check.chunkSize = static_cast<int>(std::string("\r\n+CPIN: READY\r\n\r\nOK\r\n").size());
  check.chunkGapMs = 300;
  sim.SetAnswer("AT+CPIN?", check);
  Dial("0612345678");
  ASSERT_TRUE(ReportIs("OK")) << window->Report();
  EXPECT_TRUE(session.shown.empty());
  EXPECT_EQ(sim.Commands(), (std::vector<std::string>{"AT+CPIN?", "AT#DIALMODE=0", "ATD0612345678;"}));
  EXPECT_EQ(sim.State().calls.size(), 1u);
}

TEST_F(CallsWindow, DisconnectHangsUp) {
  Dial("+393331234567");
  ASSERT_TRUE(ReportIs("OK"));
  EXPECT_EQ(sim.State().calls.size(), 1u);
  window->m_btnDisconnect->click();
  EXPECT_EQ(window->Report(), "Disconnected");
  EXPECT_EQ(sim.Commands().back(), "ATH");
  EXPECT_TRUE(sim.State().calls.empty());
  EXPECT_FALSE(window->IsCallRunning());
  EXPECT_FALSE(session.pause.IsRaised());
  EXPECT_FALSE(window->m_btnDisconnect->isEnabled());
  EXPECT_NE(session.echoed.all.find("ATH\r\nOK\r\n"), std::string::npos);
  // Pressed again with no call: only the report is cleared.
  const size_t sent = sim.Commands().size();
  window->m_btnDisconnect->setEnabled(true);
  window->m_btnDisconnect->click();
  EXPECT_EQ(window->Report(), "");
  EXPECT_EQ(sim.Commands().size(), sent);
}

TEST_F(CallsWindow, TheModulesFailureResultsEndTheCallWithTheirText) {
  for (const char* result : {"BUSY", "NO ANSWER"}) {
    SCOPED_TRACE(result);
    sim.UpdateState([&](modemsim::SimState& st) { st.callOutcomes["*"] = {result, 100}; });
    Dial("0612345678");
    ASSERT_TRUE(ReportIs(result, 3000));
    EXPECT_FALSE(window->IsCallRunning());
    EXPECT_NE(session.echoed.all.find(std::string(result) + "\r\n"), std::string::npos);
  }
}

TEST_F(CallsWindow, TheLastDialledListNewestFirstAndADoubleClickTakesItsNumber) {
  for (const char* number : {"0611111", "+392222222"}) {
    Dial(number);
    ASSERT_TRUE(ReportIs("OK"));
    window->m_btnDisconnect->click();
  }
  const size_t before = sim.Commands().size();
  window->m_wndNumber->setText("typed");
  window->m_btnGetList->click();
  // The first change of the connection: the module's storages are asked
  // first, for Disconnect to give them back; only once.
  EXPECT_EQ(From(before), (std::vector<std::string>{"AT+CPIN?", "AT+CPBS?", "AT+CPMS?", "AT+CPBS=\"LD\"",
                                                    "AT+CPBR=?", "AT+CPBR=1,10"}));
  EXPECT_EQ(session.storages.phonebook, "\"SM\"");
  EXPECT_EQ(session.storages.messages, "\"SM\"");
  EXPECT_TRUE(session.storages.recorded);
  EXPECT_EQ(Column(window->m_list, 0), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(Column(window->m_list, 1), (std::vector<std::string>{"+392222222", "0611111"}));
  EXPECT_TRUE(window->m_list->RowColouring());
  EXPECT_EQ(window->m_wndNumber->text(), "");
  emit window->m_list->cellDoubleClicked(1, 0);
  EXPECT_EQ(window->m_wndNumber->text(), "0611111");
  EXPECT_TRUE(session.shown.empty());
}

TEST_F(CallsWindow, GetListDuringACallHangsUpAndThenReadsTheList) {
  Dial("0698765432");
  ASSERT_TRUE(ReportIs("OK"));
  session.storages.recorded = true;  // asked already in this connection
  window->m_btnGetList->click();
  EXPECT_FALSE(window->IsCallRunning());
  EXPECT_TRUE(sim.State().calls.empty());
  const std::vector<std::string> c = sim.Commands();
  EXPECT_EQ(std::vector<std::string>(c.end() - 5, c.end()),
            (std::vector<std::string>{"ATH", "AT+CPIN?", "AT+CPBS=\"LD\"", "AT+CPBR=?", "AT+CPBR=1,10"}));
  EXPECT_EQ(Column(window->m_list, 1), std::vector<std::string>{"0698765432"});
  EXPECT_NE(session.echoed.all.find("ATH for new operations\r\n"), std::string::npos);
  EXPECT_FALSE(session.pause.IsRaised());
}

TEST_F(CallsWindow, ASecondNumberGoesToTheRunningWorker) {
  Dial("0611111");
  ASSERT_TRUE(ReportIs("OK"));
  Dial("0622222");
  EXPECT_EQ(window->Report(), "WAIT...");
  EXPECT_NE(session.echoed.all.find("ATD0622222;\r\n"), std::string::npos);
  ASSERT_TRUE(Until([&] { return sim.State().dialled.size() == 2; }));
  ASSERT_TRUE(ReportIs("OK"));
  // Dialled by the same worker after its SIM check, without a hang-up.
  const std::vector<std::string> c = sim.Commands();
  EXPECT_EQ(std::vector<std::string>(c.end() - 2, c.end()), (std::vector<std::string>{"AT+CPIN?", "ATD0622222;"}));
  EXPECT_EQ(sim.State().calls.size(), 2u);
  window->m_btnDisconnect->click();
  EXPECT_EQ(window->Report(), "Disconnected");
}

TEST_F(CallsWindow, NothingIsDialledAfterARefusal) {
  const struct {
    const char* name;
    const char* number;
    std::function<void(modemsim::ModemSim&)> module;
    const char* box;
  } cases[] = {
      {"no number", "", nullptr, "No number to call"},
      {"letters", "0612abc", nullptr, "The telephone number must not have letters"},
      {"SIM PIN", "0612", [](modemsim::ModemSim& s) { s.UpdateState([](auto& st) { st.sim = "SIM PIN"; }); },
       "ME is waiting SIM PIN to be given"},
      {"no #DIALMODE", "0612",
       [](modemsim::ModemSim& s) {
         s.UpdateState([](auto& st) { st.sim = "READY"; });
         s.SetAnswer("AT#DIALMODE=0", "ERROR");
       },
       "Error calling the number\nThe module answered: ERROR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.module) c.module(sim);
    session.shown.clear();
    Dial(c.number);
    EXPECT_EQ(session.shown, std::vector<std::string>{c.box});
    EXPECT_TRUE(sim.State().dialled.empty());
    EXPECT_FALSE(window->IsCallRunning());
    EXPECT_FALSE(session.pause.IsRaised());
    EXPECT_TRUE(window->m_btnDoCall->isEnabled());
    EXPECT_FALSE(window->m_btnDisconnect->isEnabled());
    // The busy cursor is given back on every path.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
}
// A call is up; a second number typed and Do call pressed. Its SIM check
// failing (the module's answer to AT+CPIN? held past the check's 2 s, or an
// ERROR), the module refusing its dial, its call ending, a number refused
// before anything is sent: the call that is up stays known. It ended the
// worker, and the window showed no call (Disconnect off and sending nothing,
// the close no ATH) while the module kept it up. Both windows dial through
// the same engine.
template <class Window>
class AFurtherNumber : public WindowFixture<Window> {};
using BothWindows = ::testing::Types<CCallDlg, CPhonebookDlg>;
TYPED_TEST_SUITE(AFurtherNumber, BothWindows);

TYPED_TEST(AFurtherNumber, ThatFailsLeavesTheCallThatIsUpToDisconnect) {
  modemsim::ModemSim& sim = this->sim;
  const modemsim::Reply ready = modemsim::Reply::Ok({"+CPIN: READY"});
  const struct {
    const char* name;
    std::function<void()> module;
    const char* number;
    const char* report;
    std::vector<std::string> boxes;
  } cases[] = {
      {"check held 2.2 s",
       [&] {
         modemsim::Reply held = ready;
         held.delayMs = 2200;
         sim.SetAnswer("AT+CPIN?", held);
       },
       "0699999999", "Error SIM", {"TIMEOUT expired while running AT+CPIN?"}},
      {"check refused", [&] { sim.SetAnswer("AT+CPIN?", "ERROR"); }, "0699999999", "Error SIM", {"SIM Not Ready"}},
      {"its call busy",
       [&] { sim.UpdateState([](modemsim::SimState& st) { st.callOutcomes["0699999999"] = {"BUSY", 300}; }); },
       "0699999999", "BUSY", {}},
      {"letters", [] {}, "06999x", "", {"The telephone number must not have letters"}},
      // Last: the module keeps refusing that number.
      {"dial refused", [&] { sim.SetAnswer("ATD0699999999;", "+CME ERROR: 3"); }, "0699999999",
       "+CME ERROR: 3", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim.SetAnswer("AT+CPIN?", ready);
    this->Dial("0612345678");
    ASSERT_TRUE(this->ReportIs("OK"));
    ASSERT_EQ(sim.State().calls.size(), 1u);
    c.module();
    this->session.shown.clear();
    this->Dial(c.number);
    ASSERT_TRUE(this->ReportIs(c.report, 5000)) << this->window->Report();
    // What comes late (the held check's answer) is no answer of a dial.
    QTest::qWait(600);
    EXPECT_EQ(this->window->Report(), c.report);
    EXPECT_EQ(this->session.shown, c.boxes);
    EXPECT_TRUE(this->window->IsCallRunning());
    EXPECT_TRUE(this->window->m_btnDisconnect->isEnabled());
    EXPECT_TRUE(this->window->m_btnDoCall->isEnabled());
    EXPECT_TRUE(this->session.pause.IsRaised());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(sim.State().calls.size(), 1u);

    const size_t sent = sim.Commands().size();
    this->window->m_btnDisconnect->click();
    EXPECT_EQ(this->window->Report(), "Disconnected");
    EXPECT_EQ(this->From(sent), std::vector<std::string>{"ATH"});
    EXPECT_TRUE(sim.State().calls.empty());
    EXPECT_FALSE(this->window->IsCallRunning());
    EXPECT_FALSE(this->session.pause.IsRaised());
    sim.UpdateState([](modemsim::SimState& st) { st.callOutcomes.clear(); });
  }
}

// A module that lists the last dialled international number as
// "393331234567",145: the list shows it, and dials it, with its '+'.
TEST_F(CallsWindow, AnInternationalNumberListedWithoutItsPlusIsDialledWithIt) {
  sim.UpdateState([](modemsim::SimState& st) { st.cpbrPlus = false; });
  Dial("+393331234567");
  ASSERT_TRUE(ReportIs("OK"));
  window->m_btnDisconnect->click();
  window->m_btnGetList->click();
  EXPECT_EQ(sim.Commands().back(), "AT+CPBR=1,10");
  EXPECT_EQ(Column(window->m_list, 1), std::vector<std::string>{"+393331234567"});
  emit window->m_list->cellDoubleClicked(0, 0);
  EXPECT_EQ(window->m_wndNumber->text(), "+393331234567");
  window->m_btnDoCall->click();
  ASSERT_TRUE(ReportIs("OK"));
  EXPECT_EQ(sim.State().dialled.back(), "+393331234567");
  window->m_btnDisconnect->click();
  EXPECT_TRUE(session.shown.empty());
}

TEST_F(CallsWindow, AfterDisconnectTheButtonsRestAndTheListIsEmpty) {
  window->m_btnGetList->click();
  window->SetConnectionState(false);
  EXPECT_FALSE(window->m_btnGetList->isEnabled());
  EXPECT_FALSE(window->m_btnDoCall->isEnabled());
  EXPECT_EQ(window->m_list->rowCount(), 0);
}

// The editor as a user fills it, ended with OK or Cancel.
std::function<int(CAddPbEntryDlg&)> Fill(const QString& name, const QString& number, bool ok = true,
                                         QString* shownName = nullptr) {
  return [=](CAddPbEntryDlg& e) {
    e.OnInitDialog();
    if (shownName) *shownName = e.m_wndName->text();
    e.m_wndName->clear();
    QTest::keyClicks(e.m_wndName, name);  // typed, through the editor's filter
    e.m_wndNumber->setText(number);
    if (ok)
      e.m_btnOk->click();
    else
      e.m_btnCancel->click();
    return e.result();
  };
}

TEST_F(PhonebookWindow, TheListRecordsTheStoragesOnceAndShowsEveryEntry) {
  sim.UpdateState([](modemsim::SimState& st) { st.cpbs = "LD"; });
  window->m_btnGetList->click();
  EXPECT_EQ(sim.Commands(), (std::vector<std::string>{"AT+CPIN?", "AT+CPBS?", "AT+CPMS?", "AT+CPBS=\"SM\"",
                                                      "AT+CPBR=?", "AT+CPBR=1,250"}));
  // The storages as they were before the window changed them.
  EXPECT_EQ(session.storages.phonebook, "\"LD\"");
  EXPECT_EQ(session.storages.messages, "\"SM\"");
  EXPECT_EQ(Column(window->m_list, 0), (std::vector<std::string>{"1", "2", "3", "4", "5", "7", "12"}));
  EXPECT_EQ(Column(window->m_list, 2), (std::vector<std::string>{"Mario Rossi", "Office", "Rossi, Anna", "Credit",
                                                                 "", "Bob \"Fixit\"", "Emergency"}));
  EXPECT_EQ(Column(window->m_list, 1)[3], "*100#");
  EXPECT_TRUE(window->m_btnAddEntry->isEnabled());
  EXPECT_FALSE(window->m_btnModifySel->isEnabled());
  // Once per run.
  sim.ClearReceived();
  window->m_btnGetList->click();
  EXPECT_EQ(sim.Commands(), (std::vector<std::string>{"AT+CPIN?", "AT+CPBS=\"SM\"", "AT+CPBR=?", "AT+CPBR=1,250"}));
  EXPECT_TRUE(session.shown.empty());
}

TEST_F(PhonebookWindow, AddModifyAndDeleteShowOnTheNextRead) {
  window->m_btnGetList->click();
  // Add: the first free place (6); separators dropped; '+' gives 145.
  window->runEditor = Fill("Lab bench", "+39 02-1234");
  window->m_btnAddEntry->click();
  EXPECT_EQ(window->Report(), "entry added");
  EXPECT_EQ(sim.State().phonebooks.at("SM").entries.at(6).number, "+39021234");
  EXPECT_EQ(Column(window->m_list, 2)[5], "Lab bench");

  // Modify the picked row: its place, the editor's values.
  emit window->m_list->cellDoubleClicked(2, 0);  // 3 "Rossi, Anna"
  ASSERT_TRUE(window->EntrySelected());
  EXPECT_EQ(window->m_wndNumber->text(), "+393401112223");
  QString shown;
  window->runEditor = Fill("Anna Rossi", "0612 999", true, &shown);
  window->m_btnModifySel->click();
  EXPECT_EQ(shown, "Rossi Anna");  // the comma the editor cannot write back
  EXPECT_EQ(window->Report(), "entry modified");
  EXPECT_EQ(sim.Commands().end()[-4], "AT+CPBW=3,\"0612999\",129,\"Anna Rossi\"");
  EXPECT_EQ(Column(window->m_list, 2)[2], "Anna Rossi");
  // The read disabled the row's buttons until the next double-click.
  EXPECT_FALSE(window->m_btnModifySel->isEnabled());

  // Delete after the question; No keeps the entry.
  emit window->m_list->cellDoubleClicked(0, 0);
  session.answers = {false};
  window->m_btnDeleteSel->click();
  EXPECT_EQ(session.asked, std::vector<std::string>{"Are you Sure to delete\r\nthe entry #1: +393331234567"});
  EXPECT_EQ(sim.State().phonebooks.at("SM").entries.count(1), 1u);
  session.answers = {true};
  window->m_btnDeleteSel->click();
  EXPECT_EQ(sim.State().phonebooks.at("SM").entries.count(1), 0u);
  EXPECT_EQ(Column(window->m_list, 0).front(), "2");
  EXPECT_TRUE(session.shown.empty());
}

// "+CPBR: 122,\"12345\",145,..." from a module that lists an international
// number without its '+': Modify and OK with nothing touched writes the
// entry back as it was, international.
TEST_F(PhonebookWindow, AnUnchangedInternationalEntryIsWrittenBackAsInternational) {
  sim.UpdateState([](modemsim::SimState& st) {
    st.cpbrPlus = false;
    st.phonebooks.at("SM").entries[122] = {"+12345", 145, "Test for International number"};
  });
  window->m_btnGetList->click();
  const std::vector<std::string> indexes = Column(window->m_list, 0);
  const auto row = std::find(indexes.begin(), indexes.end(), "122") - indexes.begin();
  ASSERT_LT(static_cast<size_t>(row), indexes.size());
  EXPECT_EQ(Column(window->m_list, 1)[row], "+12345");
  emit window->m_list->cellDoubleClicked(static_cast<int>(row), 0);
  EXPECT_EQ(window->m_wndNumber->text(), "+12345");
  QString number;
  window->runEditor = [&](CAddPbEntryDlg& e) {
    e.OnInitDialog();
    number = e.m_wndNumber->text();
    e.m_btnOk->click();
    return e.result();
  };
  const size_t before = sim.Commands().size();
  window->m_btnModifySel->click();
  EXPECT_EQ(number, "+12345");
  EXPECT_EQ(window->Report(), "entry modified");
  std::vector<std::string> writes;
  for (const std::string& c : From(before))
    if (c.rfind("AT+CPBW=", 0) == 0) writes.push_back(c);
  EXPECT_EQ(writes, std::vector<std::string>{"AT+CPBW=122,\"+12345\",145,\"Test for Inter\""});
  const modemsim::PhonebookEntry stored = sim.State().phonebooks.at("SM").entries.at(122);
  EXPECT_EQ(stored.type, 145);
  EXPECT_EQ(stored.number, "+12345");
  EXPECT_TRUE(session.shown.empty());
}

TEST_F(PhonebookWindow, TheEditorKeepsWhatTheCommandCannotCarryOut) {
  window->m_btnGetList->click();
  const size_t sent = sim.Commands().size();
  // Typed quotes and commas do not reach the name; a number with letters
  // keeps the editor open with its message; Cancel writes nothing.
  QString shown;
  window->runEditor = [&](CAddPbEntryDlg& e) {
    e.OnInitDialog();
    QTest::keyClicks(e.m_wndName, "A\",1,\"B");
    shown = e.m_wndName->text();
    e.m_wndNumber->setText("06ab");
    e.m_btnOk->click();
    EXPECT_TRUE(e.result() != QDialog::Accepted);
    e.m_btnCancel->click();
    return e.result();
  };
  window->m_btnAddEntry->click();
  EXPECT_EQ(shown, "A1B");
  EXPECT_EQ(session.shown, std::vector<std::string>{"The telephone number must not have letters"});
  EXPECT_EQ(sim.Commands().size(), sent);
  // The module's refusal is said.
  session.shown.clear();
  sim.SetAnswer("AT+CPBW=,\"0612\",129,\"Full\"", "+CME ERROR: memory full");
  window->runEditor = Fill("Full", "0612");
  window->m_btnAddEntry->click();
  EXPECT_EQ(session.shown, std::vector<std::string>{"error in adding an entry\nThe module answered: +CME ERROR: memory full"});
}

TEST_F(PhonebookWindow, EditsWaitForTheCallToEnd) {
  window->m_btnGetList->click();
  emit window->m_list->cellDoubleClicked(0, 0);
  window->m_btnDoCall->click();
  ASSERT_TRUE(ReportIs("OK"));
  const size_t sent = sim.Commands().size();
  window->runEditor = Fill("x", "1");
  window->m_btnAddEntry->click();
  window->m_btnDeleteSel->click();
  EXPECT_EQ(sim.Commands().size(), sent);
  EXPECT_EQ(session.shown.size(), 2u);
  window->m_btnDisconnect->click();
  EXPECT_EQ(window->Report(), "Disconnected");
}

TEST_F(PhonebookWindow, TheLayoutOfBothWindowsAndTheEditor) {
  ExpectNothingCutOrOverlapping(window.get());
  EXPECT_GE(window->width(), 400);
  EXPECT_GE(window->height(), 400);
  CCallDlg calls(session);
  calls.show();
  ExpectNothingCutOrOverlapping(&calls);
  // The longest report, a verbose refusal, is shown whole.
  for (CCallWindow* w : {static_cast<CCallWindow*>(window.get()), static_cast<CCallWindow*>(&calls)}) {
    w->m_wndReport->setText(QStringLiteral("+CME ERROR: invalid characters in dial string"));
    QApplication::processEvents();
    EXPECT_GE(w->m_wndReport->height(), w->m_wndReport->heightForWidth(w->m_wndReport->width()));
    ExpectNothingCutOrOverlapping(w);
  }
  CAddPbEntryDlg editor(window.get(), nullptr);
  editor.m_bModify = true;
  editor.m_strName = "Mario Rossi";
  editor.m_strNumber = "+393331234567";
  editor.show();
  EXPECT_EQ(editor.windowTitle(), "Modify Entry");
  EXPECT_EQ(editor.m_wndNumber->text(), "+393331234567");
  ExpectNothingCutOrOverlapping(&editor);
  // Fourteen characters fit; a fifteenth is not taken.
  editor.m_wndName->clear();
  QTest::keyClicks(editor.m_wndName, "Fourteen charsX");
  EXPECT_EQ(editor.m_wndName->text(), "Fourteen chars");
}

}  // namespace

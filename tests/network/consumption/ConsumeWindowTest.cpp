// The consumption monitor window over the simulated module: the notice
// states, the read at each press on the tab strip, and reading, changing
// and writing the counting, a rule and an action, seen on the next read.
// Offscreen; the session hands the window a real channel on modemsim.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <functional>

#include "AtChannel.h"
#include "FakeLink.h"
#include "FakeSession.h"
#include "ModemSim.h"
#include "PauseClocks.h"
#include "SimChannel.h"
#include "VeltraActions.h"
#include "VeltraDlg.h"
#include "VeltraGeneralDlg.h"
#include "VeltraRules.h"
#include "LayoutCheck.h"

namespace {

// Qt allows one application object per process, so all tests share this one, made on first use and
// never deleted. QApplication keeps references to argc and argv, which is why they are static and
// not locals that would be gone after the return.
QApplication& App() {
  static int argc = 1;
  static char name[] = "consume_window_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// A radio button or check box is clicked on its mark: a wide one does not
// take clicks right of its text.
void Click(QAbstractButton* b) {
  if (qobject_cast<QRadioButton*>(b) || qobject_cast<QCheckBox*>(b))
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(6, b->height() / 2));
  else
    QTest::mouseClick(b, Qt::LeftButton);
}

// The message boxes that open while f runs, each with its text and parent,
// closed with OK as the user would.
struct Box {
  std::string text;
  QWidget* parent;
};
// A modal box runs its own event loop, so f does not return until the box is closed. The timer
// fires inside that loop and presses OK; without it a test would hang at the first box.
std::vector<Box> BoxesDuring(const std::function<void()>& f) {
  std::vector<Box> boxes;
  QTimer poll;
  poll.setInterval(1);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // The timer fires every millisecond and may meet the same box again before it has gone. The
    // mark on the box keeps it from being counted twice.
    if (!box || !box->isVisible() || box->property("seen").toBool()) return;
    box->setProperty("seen", true);
    // Text and parent are taken before the click, because closing the box lets f go on and destroy
    // it.
    boxes.push_back({box->text().toStdString(), box->parentWidget()});
    box->button(QMessageBox::Ok)->click();
  });
  poll.start();
  f();
  poll.stop();
  return boxes;
}

// Sends a real mouse click instead of setting the index, because the window reads the module on a
// press. A disabled strip ignores the click, as it would for a user.
void PressTab(QTabBar* bar, int index) {
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
}

// Each test starts with no module and no window. StartModule must come before Shown if the window
// is to find a channel; a test that skips it gets the not connected state.
class ConsumeWindow : public ::testing::Test {
 protected:
  void SetUp() override { App(); }
  // Takes things down from the top: the window, then the channel it talks through, then the module
  // at the other end. It may run twice in one test, as one test calls it by hand to start over, so
  // each step accepts that there is nothing to release.
  void TearDown() override {
    dlg.reset();
    session.channel.reset();
    if (sim) sim->Stop();
  }
  // The module, with scenario lines over the default one.
  void StartModule(const char* lines = "") {
    modemsim::Scenario s = modemsim::Scenario::Default();
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(s.Parse(lines));
    sim = std::make_unique<modemsim::ModemSim>(std::move(s));
    ASSERT_TRUE(sim->Start());
    session.channel = OpenSimChannel(sim->SlavePath());
    ASSERT_TRUE(session.channel->IsOpen());
  }
  CVeltraDlg& Window() {
    // Built on first use and then reused, so repeated calls within a test give the same window
    // until TearDown drops it.
    if (!dlg) dlg = std::make_unique<CVeltraDlg>(session, nullptr, &clock);
    return *dlg;
  }
  // Shown and attached, as the main window's button does it.
  CVeltraDlg& Shown() {
    CVeltraDlg& w = Window();
    w.show();
    // Attach is what probes and reads the module; showing the window alone is not relied on for
    // that.
    w.Attach();
    return w;
  }
  // Returns the commands received since the last call and forgets them, so each comparison covers
  // just the step before it.
  std::vector<std::string> TakeCommands() {
    std::vector<std::string> c = sim->Commands();
    sim->ClearReceived();
    return c;
  }

  // The window is given references to the session and the clock. Members are destroyed in reverse
  // order, so dlg stays last in this list to go before them.
  FakeSession session{true};
  NoPauseClock clock;
  std::unique_ptr<modemsim::ModemSim> sim;
  std::unique_ptr<CVeltraDlg> dlg;
};

// No module is started, so the session has no channel. The notice alone stays enabled, to remain
// readable over the disabled page, and no box opens.
TEST_F(ConsumeWindow, NotConnectedShowsItsNoticeOverDisabledTabs) {
  CVeltraDlg& w = Shown();
  EXPECT_EQ(w.windowTitle(), "IoT Connectivity - Consume");
  EXPECT_EQ(w.m_tabs->tabText(0), "   General  ");
  EXPECT_EQ(w.m_generalPage->m_notice->text(), "module not connected");
  EXPECT_TRUE(w.m_generalPage->NoticeShown());
  EXPECT_FALSE(w.TabsEnabled());
  EXPECT_FALSE(w.m_generalPage->m_btnGetStatus->isEnabled());
  EXPECT_TRUE(w.m_generalPage->m_notice->isEnabled());
  EXPECT_TRUE(session.shown.empty());
  // A press on the strip with no channel does nothing (the strip is off).
  PressTab(w.m_tabs->tabBar(), 1);
  EXPECT_EQ(w.m_tabs->currentIndex(), 0);
}

TEST_F(ConsumeWindow, PresentModuleIsProbedAndReadWhole) {
  StartModule();
  CVeltraDlg& w = Shown();
  // The first two commands are the probe, for the feature and for the TCP alert. The other four
  // are the full read, which is why two queries appear twice.
  EXPECT_EQ(TakeCommands(), (std::vector<std::string>{"AT#ENACONSUME?", "AT#IPCONSUMECFG?", "AT#ENACONSUME?",
                                                       "AT#CONSUMECFG?", "AT#EVMONI?", "AT#IPCONSUMECFG?"}));
  EXPECT_TRUE(session.shown.empty());
  EXPECT_TRUE(w.TabsEnabled());
  EXPECT_FALSE(w.m_generalPage->NoticeShown());
  EXPECT_EQ(w.Module().Present(), 1);
  // Enabled because the module answered the #IPCONSUMECFG? probe.
  EXPECT_TRUE(w.m_actionsPage->m_Editor->m_radioTcp->isEnabled());
  EXPECT_TRUE(w.m_generalPage->m_radioDisable->isChecked());
  EXPECT_EQ(w.m_generalPage->m_editPeriod->text(), "0");
  // The answers went to the terminal.
  EXPECT_NE(session.echoed.all.find("#CONSUMECFG: 10,7,0,0,0,0"), std::string::npos);
}

TEST_F(ConsumeWindow, ModuleWithoutTheFeatureOrWithoutTheTcpAlert) {
  StartModule("AT#ENACONSUME? => ERROR\n");
  CVeltraDlg& w = Shown();
  // An ERROR to the first probe ends the exchange: neither the second probe nor the read is sent.
  EXPECT_EQ(TakeCommands(), std::vector<std::string>{"AT#ENACONSUME?"});
  EXPECT_EQ(w.m_generalPage->m_notice->text(), "M2M Veltra Consume\nnot present on this module");
  EXPECT_TRUE(w.m_generalPage->NoticeShown());
  EXPECT_FALSE(w.TabsEnabled());
  EXPECT_TRUE(session.shown.empty());  // the notice says it

  // Starts over within the test. This destroys the window, so w must not be used after it.
  TearDown();
  StartModule("AT#IPCONSUMECFG? => ERROR\n");
  CVeltraDlg& tcpless = Shown();
  EXPECT_TRUE(tcpless.TabsEnabled());
  EXPECT_FALSE(tcpless.Module().IpConsume());
  // With the second probe refused, the read leaves out its own #IPCONSUMECFG? and five commands
  // remain of the usual six. The rest of the window works as before.
  EXPECT_EQ(TakeCommands(), (std::vector<std::string>{"AT#ENACONSUME?", "AT#IPCONSUMECFG?", "AT#ENACONSUME?",
                                                       "AT#CONSUMECFG?", "AT#EVMONI?"}));
  CVeltraSingleAction& e = *tcpless.m_actionsPage->m_Editor;
  EXPECT_FALSE(e.m_radioTcp->isEnabled());
  EXPECT_FALSE(e.m_editAddress->isEnabled());
  EXPECT_FALSE(e.m_editPort->isEnabled());
  EXPECT_TRUE(e.m_radioSms->isEnabled());
}

TEST_F(ConsumeWindow, CountingChangedWithOkAndCancel) {
  StartModule();
  CVeltraDlg& w = Shown();
  CVeltraGeneralDlg& g = *w.m_generalPage;
  // Drops the commands of the first read, so that the comparisons below see only what the clicks
  // send.
  TakeCommands();
  EXPECT_FALSE(g.m_btnOk->isEnabled());
  // The period can be edited only while periodic storing is chosen.
  EXPECT_FALSE(g.m_editPeriod->isEnabled());
  Click(g.m_radioEnable);
  Click(g.m_radioStorePeriodic);
  EXPECT_TRUE(g.m_editPeriod->isEnabled());
  g.m_editPeriod->selectAll();
  QTest::keyClicks(g.m_editPeriod, "125");  // 25 and more put the last text back
  EXPECT_EQ(g.m_editPeriod->text(), "12");
  ASSERT_TRUE(g.m_btnOk->isEnabled());
  Click(g.m_btnOk);
  EXPECT_EQ(TakeCommands(), std::vector<std::string>{"AT#ENACONSUME=2,1,12"});
  // A successful write makes the shown values the stored ones, so there is nothing left to
  // confirm.
  EXPECT_FALSE(g.m_btnOk->isEnabled());
  EXPECT_TRUE(session.shown.empty());

  // Cancel goes back to what the module holds.
  Click(g.m_radioDisable);
  Click(g.m_btnCancel);
  // Cancel restores the values just written, not those read at the start, and does so from the
  // window's own copy: the check below finds no command sent.
  EXPECT_TRUE(g.m_radioEnable->isChecked());
  EXPECT_TRUE(sim->Commands().empty());

  // A period of 1 to 7 hours is the module's to refuse.
  g.m_editPeriod->setText("5");
  Click(g.m_btnOk);
  EXPECT_EQ(session.shown, std::vector<std::string>{"ENACONSUME command error "});
  // The refused change is still pending, so OK stays available for another try.
  EXPECT_TRUE(g.m_btnOk->isEnabled());

  session.shown.clear();
  // A new read replaces the refused 5 with the 12 the module still holds.
  Click(g.m_btnGetStatus);
  EXPECT_TRUE(g.m_radioEnable->isChecked());
  EXPECT_TRUE(g.m_radioStorePeriodic->isChecked());
  EXPECT_EQ(g.m_editPeriod->text(), "12");
  EXPECT_TRUE(session.shown.empty());
}

TEST_F(ConsumeWindow, RuleReadChangedWrittenAndSeenOnTheNextRead) {
  StartModule();
  CVeltraDlg& w = Shown();
  TakeCommands();
  // The press on the strip reads everything, then the page opens on rule 1.
  PressTab(w.m_tabs->tabBar(), 1);
  EXPECT_EQ(w.m_tabs->currentIndex(), 1);
  EXPECT_EQ(TakeCommands(), (std::vector<std::string>{"AT#ENACONSUME?", "AT#CONSUMECFG?", "AT#EVMONI?",
                                                       "AT#IPCONSUMECFG?"}));
  CVeltraTabRuleDlg& page = *w.m_rulesPage;
  CVeltraSingleRule& e = *page.m_Editor;
  EXPECT_EQ(page.m_tabBar->currentIndex(), 0);
  EXPECT_EQ(e.m_nRuleId, 1);
  // Rule 1 as read: IP sent, not enabled, no action.
  EXPECT_TRUE(e.m_radioIp->isChecked());
  EXPECT_TRUE(e.m_radioSent->isChecked());
  EXPECT_TRUE(e.m_radioDisabled->isChecked());
  // The combo index is the action number less one, so action 0 selects nothing. Index 1, set
  // further down, is written as action 2.
  EXPECT_EQ(e.m_comboAction->currentIndex(), -1);

  // Tab indexes count from 0 and rules from 1, so tab 3 is rule 4.
  PressTab(page.m_tabBar, 3);
  EXPECT_EQ(e.m_nRuleId, 4);
  Click(e.m_radioEnabled);
  Click(e.m_radioIp);
  e.m_checkHeader->setChecked(true);
  Click(e.m_radioReceived);
  e.m_editDuration->setText("60");
  e.m_editThreshold->setText("1000");
  e.m_comboAction->setCurrentIndex(1);
  Click(e.m_btnSave);
  // Service 11 is IP, received, with header; then come enabled, the duration 60, the threshold
  // 1000 and the action 2.
  EXPECT_EQ(TakeCommands(), std::vector<std::string>{"AT#CONSUMECFG=4,11,1,60,1000,2"});
  EXPECT_TRUE(session.shown.empty());
  // A successful save updates the page's own copy at once, while the grid on the other page waits
  // for a read.
  EXPECT_EQ(page.m_Rules[3], (ConsumeRule{4, 11, 1, 60, 1000, 2}));
  // The grid shows it after the next read.
  EXPECT_EQ(w.m_generalPage->CellState(4, 2), 0);

  // Away and back: the saved values.
  PressTab(page.m_tabBar, 0);
  PressTab(page.m_tabBar, 3);
  EXPECT_EQ(e.m_editThreshold->text(), "1000");
  EXPECT_TRUE(e.m_checkHeader->isChecked());

  PressTab(w.m_tabs->tabBar(), 0);
  // CellState takes the rule and action numbers counted from 1. The press on the strip has read
  // the module, so the cell for rule 4 and action 2 now shows as enabled.
  EXPECT_EQ(w.m_generalPage->CellState(4, 2), 1);
  EXPECT_EQ(w.Module().Rules()[3], (ConsumeRule{4, 11, 1, 60, 1000, 2}));

  // A value the module refuses.
  PressTab(w.m_tabs->tabBar(), 1);
  PressTab(page.m_tabBar, 3);
  Click(e.m_radioDisabled);
  e.m_editDuration->setText("99999999999");
  Click(e.m_btnSave);
  EXPECT_EQ(session.shown, std::vector<std::string>{"Error ConsumeCFG"});
  // The page's copy changes only when the module accepts the write, so it keeps the last stored
  // duration.
  EXPECT_EQ(page.m_Rules[3].duration, 60);
  // Disabled, the rule's cell turns indeterminate after the next read.
  session.shown.clear();
  e.m_editDuration->setText("60");
  Click(e.m_btnSave);
  Click(w.m_generalPage->m_btnGetStatus);
  EXPECT_EQ(w.m_generalPage->CellState(4, 2), 2);
  EXPECT_TRUE(session.shown.empty());
}

TEST_F(ConsumeWindow, ActionsWrittenAndSeenOnTheNextRead) {
  StartModule();
  CVeltraDlg& w = Shown();
  PressTab(w.m_tabs->tabBar(), 2);
  CVeltraTabAction& page = *w.m_actionsPage;
  CVeltraSingleAction& e = *page.m_Editor;
  EXPECT_EQ(page.m_tabBar->currentIndex(), 0);
  // An action without a stored command selects no kind at all.
  EXPECT_FALSE(e.m_radioBlock->isChecked() || e.m_radioSms->isChecked() || e.m_radioTcp->isChecked());

  // Action 5: a TCP line, with an "OK" in it.
  PressTab(page.m_tabBar, 4);
  // Discards the read made by the press on the strip, leaving only what Save sends.
  TakeCommands();
  Click(e.m_radioEnabled);
  Click(e.m_radioTcp);
  e.m_editAddress->setText("10.0.0.7");
  e.m_editPort->setText("8080");
  // The OK comes back inside the #EVMONI? answer, where it must not be taken for the end of the
  // answer.
  e.m_editText->setPlainText("Quota OK, 90% used");
  Click(e.m_btnSave);
  // The address is set first, then the event that uses it, and event monitoring is switched on
  // last. The quotes around the text are written as \22, since the command is itself inside
  // quotes.
  EXPECT_EQ(TakeCommands(),
            (std::vector<std::string>{"AT#IPCONSUMECFG=1,0,\"10.0.0.7\",8080",
                                      "AT#EVMONI=\"CONSUME5\",1,0,\"AT#SGACT=1,1;#SSENDLINE=\\22Quota OK, 90% used\\22\"",
                                      "AT#ENAEVMONI=1"}));
  EXPECT_TRUE(session.shown.empty());

  // Action 2: unblock "SMS All"; action 1: an SMS.
  PressTab(page.m_tabBar, 1);
  // Unblock belongs to the same kind of action as Block and is stored with block 0, so no other
  // radio has to be clicked first.
  Click(e.m_radioUnblock);
  // The index is the service code less one: index 2 is stored as service 3 and shown again as "SMS
  // All".
  e.m_comboService->setCurrentIndex(2);
  Click(e.m_btnSave);
  PressTab(page.m_tabBar, 0);
  Click(e.m_radioSms);
  e.m_editTelNbr->setText("+39123");
  e.m_editText->setPlainText("Limit");
  Click(e.m_btnSave);
  EXPECT_TRUE(session.shown.empty());

  // The next read: the actions as stored, with the address just read.
  PressTab(w.m_tabs->tabBar(), 2);
  EXPECT_TRUE(session.shown.empty());
  const ConsumeActions& a = page.m_Actions;
  EXPECT_EQ(a[4].kind, kActionTcp);
  EXPECT_EQ(a[4].enabled, 1);
  EXPECT_EQ(a[4].tcpText, "Quota OK, 90% used");
  // Address and port are not part of the stored event. They come from the #IPCONSUMECFG? answer of
  // the same read and are joined to the TCP action.
  EXPECT_EQ(a[4].address, "10.0.0.7");
  EXPECT_EQ(a[4].port, "8080");
  EXPECT_EQ(a[1].kind, kActionBlock);
  EXPECT_EQ(a[1].service, 3);
  EXPECT_EQ(a[1].block, 0);
  EXPECT_EQ(a[0].kind, kActionSms);
  EXPECT_EQ(a[0].telephoneNumber, "+39123");
  EXPECT_EQ(a[0].smsText, "Limit");
  PressTab(page.m_tabBar, 4);
  EXPECT_TRUE(e.m_radioTcp->isChecked());
  EXPECT_EQ(e.m_editAddress->text(), "10.0.0.7");
  EXPECT_EQ(e.m_editText->toPlainText(), "Quota OK, 90% used");
  PressTab(page.m_tabBar, 1);
  EXPECT_TRUE(e.m_radioUnblock->isChecked());
  EXPECT_EQ(e.m_comboService->currentText(), "SMS All");
}

TEST_F(ConsumeWindow, ARefusedActionSaysWhyOnceOverTheWindowAndSendsNothing) {
  StartModule();
  CVeltraDlg& w = Shown();
  PressTab(w.m_tabs->tabBar(), 2);
  CVeltraSingleAction& e = *w.m_actionsPage->m_Editor;
  TakeCommands();
  struct Case {
    QRadioButton* kind;
    const char* number;
    const char* text;
    const char* address;
    const char* port;
    std::string refusal;
  };
  const std::string notLatin1 = ", which is not a Latin-1 character: the module takes one byte a character";
  const Case cases[] = {
      {e.m_radioSms, "+12ab", "Limit", "", "", "The telephone number must not have letters"},
      {e.m_radioSms, "+\u0661\u0662", "Limit", "", "", "The telephone number holds \"\u0661\" (U+0661)" + notLatin1},
      {e.m_radioSms, "+123", "Limit 5 €", "", "", "The alerting text holds \"€\" (U+20AC)" + notLatin1},
      {e.m_radioTcp, "", "Quota ≥ 90%", "10.0.0.1", "80", "The alerting text holds \"≥\" (U+2265)" + notLatin1},
      {e.m_radioSms, "+123", "Say \"hi\"", "", "", kUnsafeTextRefusal},
      {e.m_radioTcp, "", "Say \"hi\"", "10.0.0.1", "80", kUnsafeTextRefusal},
      {e.m_radioSms, "+123", "Line\nbreak", "", "", kUnsafeTextRefusal},
      {e.m_radioTcp, "", "", "10.0.0.1", "80", "No text for the TCP"},
      {e.m_radioTcp, "", "x", "10.0.0", "80", kBadAddressRefusal},
      {e.m_radioTcp, "", "x", "300.1.1.1", "80", kBadAddressRefusal},
      {e.m_radioTcp, "", "x", "10.0.0.1", "0", kBadPortRefusal},
      {e.m_radioTcp, "", "x", "10.0.0.1", "70000", kBadPortRefusal},
  };
  // All rows use the same editor, so each one sets every field, even to empty. Text left from the
  // row before could otherwise cause a different refusal.
  for (const Case& c : cases) {
    session.shown.clear();
    Click(c.kind);
    e.m_editTelNbr->setText(QString::fromUtf8(c.number));
    e.m_editText->setPlainText(QString::fromUtf8(c.text));
    // Typed, as the user does: the editors' validators let these through.
    e.m_editAddress->clear();
    QTest::keyClicks(e.m_editAddress, c.address);
    e.m_editPort->clear();
    QTest::keyClicks(e.m_editPort, c.port);
    // Makes sure the validators let the typed text through. If the editor had dropped a digit of
    // 70000, the row would be testing another port.
    ASSERT_EQ(e.m_editAddress->text(), c.address);
    ASSERT_EQ(e.m_editPort->text(), c.port);
    const std::vector<Box> boxes = BoxesDuring([&] { Click(e.m_btnSave); });
    // Stops the test here if there is no box, because boxes[0] is read next.
    ASSERT_EQ(boxes.size(), 1u) << c.refusal;
    EXPECT_EQ(boxes[0].text, c.refusal);
    // The box must belong to the whole window and not to the editor inside it.
    EXPECT_EQ(boxes[0].parent, &w) << c.refusal;
    EXPECT_TRUE(session.shown.empty()) << c.refusal;
    EXPECT_TRUE(e.m_btnSave->isEnabled());
  }
  // Checked once after all rows: the list was cleared before the loop, so one command sent by any
  // row would show here.
  EXPECT_TRUE(sim->Commands().empty());
}

TEST_F(ConsumeWindow, EveryTabFitsWithNothingCutOrOverlapping) {
  StartModule();
  CVeltraDlg& w = Shown();
  EXPECT_GE(w.width(), CVeltraDlg::kMinWidth);
  EXPECT_GE(w.height(), CVeltraDlg::kMinHeight);
  for (int tab = 0; tab < 3; ++tab) {
    SCOPED_TRACE(tab);
    PressTab(w.m_tabs->tabBar(), tab);
    // Lets pending layout and paint events run before positions are measured.
    QApplication::processEvents();
    ExpectNothingCutOrOverlapping(&w);
  }
  // Every kind of action shown, and the notice in place of the grid.
  CVeltraSingleAction& e = *w.m_actionsPage->m_Editor;
  // The loop ended on the actions tab, so the editor is in view for this click.
  Click(e.m_radioTcp);
  ExpectNothingCutOrOverlapping(&w);
  w.m_generalPage->SetNotice("M2M Veltra Consume\nnot present on this module");
  // The module has the feature, so the notice is not shown by itself and has to be switched on for
  // the check.
  w.m_generalPage->ShowNotice(true);
  PressTab(w.m_tabs->tabBar(), 0);
  ExpectNothingCutOrOverlapping(&w);
  // The size hint is the width the label needs for its longest line, so a narrower label would cut
  // the text.
  EXPECT_GE(w.m_generalPage->m_notice->width(), w.m_generalPage->m_notice->sizeHint().width());
}

}  // namespace

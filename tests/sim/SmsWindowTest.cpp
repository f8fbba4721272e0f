// The SMS window in the main dialog, offscreen, against the simulated
// module: opening, docking and the connection state; reading, sorting and
// deleting the inbox; sending text, UCS2 and a PDU; the PDU workbench.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include "AppTestSupport.h"
#include "AtChannel.h"
#include "CustomDlg.h"
#include "FakeClock.h"
#include "FakeSession.h"
#include "FeatureHost.h"
#include "LimitedTextEdit.h"
#include "MainDlgFixture.h"
#include "MfcPPlistSms.h"
#include "MfcPPPduSms.h"
#include "MfcPPtextSms.h"
#include "MfcPropSheetLS.h"
#include "ModemSim.h"
#include "PauseClocks.h"
#include "QuillonDlg.h"
#include "ScrollEdit.h"
#include "SimChannel.h"
#include "SmsAnswers.h"
#include "SmsSend.h"
#include "LayoutCheck.h"

namespace {

// The AT terminal's received-data routine, recorded.
struct TerminalSink : IEchoSink {
  std::string all;
  void ShowReceivedData(std::string_view bytes) override { all.append(bytes); }
};

// The SMS window on its own, its session connected to the simulated module.
class SmsSheet : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    ASSERT_TRUE(sim.Start());
    Open();
  }
  void TearDown() override {
    sheet.reset();
    session.channel.reset();
    sim.Stop();
  }
  void Open() {
    session.channel = OpenSimChannel(sim.SlavePath());
    ASSERT_TRUE(session.channel->IsOpen());
    session.connected = true;
    session.terminal = &terminal;
    sheet = std::make_unique<CMfcPropSheetLS>(session);
    sheet->SetPauseClock(&pauses);
    sheet->SetConnectionState(true);
    sheet->show();
  }
  std::vector<std::string> Column(int column) {
    std::vector<std::string> out;
    CMyListCtrl* list = sheet->m_pInboxPage->m_list;
    for (int r = 0; r < list->rowCount(); ++r) out.push_back(list->item(r, column)->text().toStdString());
    return out;
  }
  int SentCommands(const std::string& prefix) {
    int n = 0;
    for (const std::string& c : sim.Commands()) n += c.rfind(prefix, 0) == 0;
    return n;
  }

  modemsim::ModemSim sim;
  TerminalSink terminal;
  FakeSession session;
  InstantPauses pauses;
  std::unique_ptr<CMfcPropSheetLS> sheet;
};

// The SMS window in the main dialog, after a real Connect.
class SmsWindow : public MainDlgFixture {
 protected:
  void SetUp() override {
    MainDlgFixture::SetUp();
    services.terminalPrompt = &boxes;
    ASSERT_NO_FATAL_FAILURE(StartModule(modemsim::Scenario::Default()));
    MakeDialog();
    dlg->m_pDisconnectClock = &clock;
  }
  CMfcPropSheetLS* Open() {
    QTest::mouseClick(dlg->m_btnSms, Qt::LeftButton);
    auto* sheet = qobject_cast<CMfcPropSheetLS*>(dlg->m_pSmsSheet);
    if (sheet) sheet->SetPauseClock(&pauses);
    return sheet;
  }

  RecordingTerminalPrompt boxes;
  InstantPauses pauses;
  FakeClock clock;  // Disconnect's wait for the receive loop
};

TEST_F(SmsWindow, OpensOnceFollowsTheConnectionAndDocks) {
  CMfcPropSheetLS* sheet = Open();
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_EQ(sheet->windowTitle(), "SMS Messaging");
  FeatureSlots& table = dlg->m_featureHost->Slots();
  EXPECT_NE(table.Shown(kSlotSms), nullptr);
  auto moduleButtons = [&] {
    return std::vector<bool>{sheet->m_pInboxPage->m_btnGetInbox->isEnabled(),
                             sheet->m_pTextPage->m_btnSendMsg->isEnabled(),
                             sheet->m_pPduPage->m_btnSendPdu->isEnabled()};
  };
  EXPECT_EQ(moduleButtons(), (std::vector<bool>{false, false, false}));

  dlg->m_btnConnect->click();
  EXPECT_EQ(moduleButtons(), (std::vector<bool>{true, true, true}));
  sheet->m_pInboxPage->OnGetInbox();
  EXPECT_EQ(sheet->m_pInboxPage->m_list->rowCount(), 8);
  sheet->m_pInboxPage->m_list->selectRow(0);
  EXPECT_FALSE(sheet->m_pInboxPage->m_wndMessage->toPlainText().isEmpty());
  // The SIM check's answer shows in the AT terminal.
  QElapsedTimer t;
  t.start();
  while (!dlg->m_pCustomDlg->TextPane()->toPlainText().contains("+CPIN: READY") && t.elapsed() < 3000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_TRUE(dlg->m_pCustomDlg->TextPane()->toPlainText().contains("+CPIN: READY"));

  dlg->m_btnDisconnect->click();
  EXPECT_EQ(moduleButtons(), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(sheet->m_pInboxPage->m_list->rowCount(), 0);
  EXPECT_TRUE(sheet->m_pInboxPage->m_wndMessage->toPlainText().isEmpty());
  EXPECT_EQ(sheet->m_pInboxPage->SelectedRecord(), -1);
  // Without a channel the pages say so instead of sending.
  sheet->m_pInboxPage->OnGetInbox();
  EXPECT_EQ(boxes.shown, std::vector<std::string>{"Error serial null"});

  // The close box only hides it; the button shows the same window again.
  sheet->close();
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_EQ(table.Shown(kSlotSms), nullptr);
  EXPECT_EQ(Open(), sheet);
  EXPECT_TRUE(sheet->isVisible());

  // Opened docked; dragged away, it is no longer docked.
  EXPECT_TRUE(table.IsDocked(kSlotSms));
  sheet->move(10, 150);  // whole on the test screen
  table.DockFeatureDialog(kSlotSms, 0);
  EXPECT_FALSE(table.IsDocked(kSlotSms));
  // Its Dock/Undock action docks it beside the main window and back.
  const QRect before = sheet->frameGeometry();
  table.DockFeatureDialog(kSlotSms, 1);
  EXPECT_TRUE(table.IsDocked(kSlotSms));
  table.DockFeatureDialog(kSlotSms, 1);
  EXPECT_FALSE(table.IsDocked(kSlotSms));
  EXPECT_EQ(sheet->frameGeometry().topLeft(), before.topLeft());
}

TEST_F(SmsSheet, EveryPageFitsWithNothingCutOrOverlapping) {
  EXPECT_GE(sheet->width(), 500);
  EXPECT_GE(sheet->height(), 410);
  EXPECT_EQ(sheet->m_wndPageList->count(), 3);
  for (int page : {0, 1, 2}) {
    SCOPED_TRACE(page);
    sheet->SetActivePage(page);
    if (page == 1) sheet->m_pTextPage->m_btnUcs2->click();
    QApplication::processEvents();
    ExpectNothingCutOrOverlapping(sheet.get());
  }
}

TEST_F(SmsSheet, InboxReadSortedAndTheShownMessageDeleted) {
  CMfcPPlistSms& inbox = *sheet->m_pInboxPage;
  QTest::mouseClick(inbox.m_btnGetInbox, Qt::LeftButton);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8"}));
  EXPECT_EQ(Column(1)[2], "Lumina");
  EXPECT_EQ(Column(2)[1], "02-01-2024,08:00:05 -5");
  EXPECT_EQ(Column(2)[6], "stored, sent");
  EXPECT_NE(terminal.all.find("+CPIN: READY"), std::string::npos);

  // Sorted by number, each row still shows its own message.
  QHeaderView* header = inbox.m_list->horizontalHeader();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
  EXPECT_EQ(Column(1).front(), "+306912345678");
  const int row = inbox.m_list->RowOf(2);  // index 3, from "Lumina"
  ASSERT_GE(row, 0);
  EXPECT_EQ(inbox.m_list->item(row, 1)->text(), "Lumina");
  inbox.m_list->selectRow(row);
  EXPECT_EQ(inbox.m_wndMessage->toPlainText(), QString::fromUtf8("Your code is 4711. Euro €, braces {x}"));

  QTest::mouseClick(inbox.m_btnDelete, Qt::LeftButton);
  const modemsim::SimState st = sim.State();
  EXPECT_EQ(st.smsMemories.at("SM").messages.count(3), 0u);
  EXPECT_EQ(st.smsMemories.at("SM").messages.size(), 7u);
  EXPECT_EQ(SentCommands("AT+CMGD="), 1);
  // Read again: the message is gone, the user's sort stays.
  EXPECT_EQ(inbox.m_list->rowCount(), 7);
  EXPECT_EQ(Column(1).front(), "+306912345678");
  for (const std::string& n : Column(1)) EXPECT_NE(n, "Lumina");
  EXPECT_EQ(inbox.SelectedRecord(), -1);
  // Nothing selected: Delete sends nothing.
  QTest::mouseClick(inbox.m_btnDelete, Qt::LeftButton);
  EXPECT_EQ(SentCommands("AT+CMGD="), 1);
  EXPECT_TRUE(session.shown.empty());
}

TEST_F(SmsSheet, FiftyMessagesInOneListing) {
  modemsim::SmsMemory m;
  const modemsim::SmsMemory seeds = modemsim::DefaultSimMessages();
  for (int i = 1; i <= 50; ++i) m.messages[i] = seeds.messages.at(1 + (i - 1) % 8);
  sim.UpdateState([&](modemsim::SimState& s) { s.smsMemories["SM"] = m; });
  sheet->m_pInboxPage->OnGetInbox();
  EXPECT_EQ(sheet->m_pInboxPage->m_list->rowCount(), 50);
  EXPECT_EQ(SentCommands("AT+CMGL"), 1);
  EXPECT_TRUE(session.shown.empty());
}

TEST_F(SmsSheet, ASimWaitingForItsPinIsSaidAndNothingRead) {
  sim.UpdateState([](modemsim::SimState& s) { s.sim = "SIM PIN"; });
  sheet->m_pInboxPage->OnGetInbox();
  EXPECT_EQ(session.shown, std::vector<std::string>{"ME is waiting SIM PIN to be given"});
  EXPECT_EQ(SentCommands("AT+CPMS"), 0);
  EXPECT_EQ(sheet->m_pInboxPage->m_list->rowCount(), 0);
}

TEST_F(SmsSheet, SendsTextUcs2AndAPdu) {
  CMfcPPtextSms& text = *sheet->m_pTextPage;
  sheet->SetActivePage(1);
  text.m_wndNumber->setText("+39 333 1234567");
  text.m_wndText->setPlainText(QString::fromUtf8("Hello from the café"));
  QTest::mouseClick(text.m_btnSendMsg, Qt::LeftButton);
  EXPECT_EQ(text.Status(), "SMS message sent");

  text.m_btnUcs2->click();
  EXPECT_TRUE(text.m_wndUnicode->isVisible());
  EXPECT_FALSE(text.m_wndText->isVisible());
  text.m_wndNumber->setText("06-1234-5678");
  text.m_wndUnicode->setPlainText(QString::fromUtf8("Привет"));
  QTest::mouseClick(text.m_btnSendMsg, Qt::LeftButton);
  EXPECT_EQ(text.Status(), "SMS message sent");

  CMfcPPPduSms& pdu = *sheet->m_pPduPage;
  sheet->SetActivePage(2);
  pdu.m_wndNumber->setText("+393339876543");
  pdu.m_wndDecoded->setPlainText("Hi");
  QTest::mouseClick(pdu.m_btnEncode, Qt::LeftButton);
  const std::string encoded = pdu.m_wndEncoded->toPlainText().toStdString();
  EXPECT_EQ(encoded, "0011000C919333937856340000BE02C834");
  // Pasted with blanks and a line break: only the hex goes out.
  pdu.m_wndEncoded->setPlainText(QString::fromStdString(encoded.substr(0, 10) + " \n" + encoded.substr(10)));
  QTest::mouseClick(pdu.m_btnSendPdu, Qt::LeftButton);
  EXPECT_EQ(session.shown, std::vector<std::string>{"SMS message sent"});

  const std::vector<modemsim::SentSms> sent = sim.State().smsSent;
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_FALSE(sent[0].pduMode);
  EXPECT_EQ(sent[0].da, "+393331234567");
  EXPECT_EQ(sent[0].toda, 145);
  EXPECT_EQ(sent[0].text, "Hello from the caf\xE9");
  ASSERT_TRUE(sent[1].pduMode);
  const modemsim::SmsContent ucs2 = modemsim::ReadSmsPdu(sent[1].pdu);
  EXPECT_EQ(ucs2.number, "0612345678");
  EXPECT_EQ(ucs2.dcs, 8);
  EXPECT_EQ(ucs2.text, u"Привет");
  EXPECT_EQ(sent[2].pdu, encoded);
  EXPECT_EQ(sent[2].length, 16);
  EXPECT_EQ(sim.State().cscs, "8859-1");
}

TEST_F(SmsSheet, ATarvexModuleGetsItsTextAsAPdu) {
  session.identity.tarvexModule = true;
  CMfcPPtextSms& text = *sheet->m_pTextPage;
  text.m_wndNumber->setText("+393331234567");
  text.m_wndText->setPlainText(QString::fromUtf8("Price: 5€ [net]"));
  text.OnSendMsg();
  EXPECT_EQ(text.Status(), "SMS message sent");
  const std::vector<modemsim::SentSms> sent = sim.State().smsSent;
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_TRUE(sent[0].pduMode);
  EXPECT_EQ(modemsim::ReadSmsPdu(sent[0].pdu).text, u"Price: 5€ [net]");
  EXPECT_EQ(sim.State().cscs, "GSM");
}

TEST_F(SmsSheet, RefusalsShowWhatTheModuleSaid) {
  CMfcPPtextSms& text = *sheet->m_pTextPage;
  text.m_wndNumber->setText("+39333x");
  text.m_wndText->setPlainText("Hi");
  text.OnSendMsg();
  EXPECT_EQ(session.shown, std::vector<std::string>{"The telephone number must not have letters"});
  EXPECT_EQ(text.Status(), "Error (-6) sending SMS message");
  // A module without the 8859-1 character set sends nothing.
  sim.SetAnswer("AT+CSCS=\"8859-1\"", "+CME ERROR: 4");
  text.m_wndNumber->setText("+39333");
  text.OnSendMsg();
  EXPECT_EQ(text.Status(), "Error setting for sms");
  EXPECT_EQ(SentCommands("AT+CMGF"), 1);

  session.shown.clear();
  CMfcPPPduSms& pdu = *sheet->m_pPduPage;
  // Announced with the SMSC octets counted the module would refuse it; the
  // page announces the octets after the SMSC part.
  pdu.m_wndEncoded->setPlainText("07919333950669001100" "0C919333937856340000AA02C834");
  pdu.OnSendPdu();
  EXPECT_EQ(session.shown, std::vector<std::string>{"SMS message sent"});
  session.shown.clear();
  pdu.m_wndEncoded->setPlainText("0011000C91933393785634000");  // a digit short
  pdu.OnSendPdu();
  pdu.m_wndEncoded->setPlainText("00 11 zz");
  pdu.OnSendPdu();
  // A received message (SMS-DELIVER) cannot be sent.
  pdu.m_wndEncoded->setPlainText(
      QString::fromStdString("00" + modemsim::DefaultSimMessages().messages.at(1).pdu.substr(16)));
  pdu.OnSendPdu();
  ASSERT_EQ(session.shown.size(), 3u);
  EXPECT_EQ(session.shown[0], "Error (-8) while\nsending SMS message\n(PDU mode)");
  EXPECT_EQ(session.shown[1], "PDU not valid");
  EXPECT_EQ(session.shown[2], "PDU Error while\nsending SMS message\n+CMS ERROR: 304");
  EXPECT_EQ(sim.State().smsSent.size(), 1u);
}

TEST_F(SmsSheet, PduWorkbenchEncodesAndDecodes) {
  CMfcPPPduSms& pdu = *sheet->m_pPduPage;
  pdu.OnEncode();
  EXPECT_EQ(pdu.m_wndEncoded->toPlainText(), "pdu must not be an empty string.");
  pdu.m_wndDecoded->setPlainText("Hi");
  pdu.OnEncode();  // no number: no destination
  EXPECT_EQ(pdu.m_wndEncoded->toPlainText(), "00110000810000BE02C834");
  pdu.m_wndNumber->setText("+39 333");
  pdu.OnEncode();
  EXPECT_EQ(session.shown, std::vector<std::string>{"The telephone number must not have letters"});
  EXPECT_EQ(pdu.m_wndEncoded->toPlainText(), "");
  // What the 7-bit alphabet cannot carry is named, not written as '*' or cut.
  pdu.m_wndNumber->clear();
  pdu.m_wndDecoded->setPlainText(QString::fromUtf8("Zażółć"));
  pdu.OnEncode();
  EXPECT_EQ(pdu.m_wndEncoded->toPlainText(),
            QString::fromUtf8("The character \"ż\" (U+017C) is not in the GSM 7-bit alphabet."));
  pdu.m_wndDecoded->setPlainText(QString(161, 'a'));
  pdu.OnEncode();
  EXPECT_TRUE(pdu.m_wndEncoded->toPlainText().startsWith("The message needs 161 septets;"));
  pdu.m_btnIncoming->click();
  pdu.OnEncode();
  EXPECT_EQ(pdu.m_wndEncoded->toPlainText(), "Sms pdu must be an outgoing message!");

  session.shown.clear();
  pdu.m_wndEncoded->clear();
  pdu.OnDecode();
  EXPECT_EQ(pdu.m_wndDecoded->toPlainText(), "pdu must not be an empty string.");
  EXPECT_EQ(session.shown, std::vector<std::string>{"Parsing PDU\nError: -1"});

  // An SMS-DELIVER in UCS2, in lower case: incoming, every character shown.
  pdu.m_wndEncoded->setPlainText(
      QString::fromStdString(modemsim::DefaultSimMessages().messages.at(2).pdu).toLower());
  pdu.OnDecode();
  EXPECT_TRUE(pdu.m_btnIncoming->isChecked());
  EXPECT_EQ(pdu.m_wndNumber->text(), "+306912345678");
  EXPECT_EQ(pdu.m_wndDecoded->toPlainText(), QString::fromUtf8("Καλημέρα! Привет 👋"));
  // The page's own PDU: outgoing.
  pdu.m_wndEncoded->setPlainText("0011000C919333937856340000BE02C834");
  pdu.OnDecode();
  EXPECT_TRUE(pdu.m_btnOutgoing->isChecked());
  EXPECT_EQ(pdu.m_wndNumber->text(), "+393339876543");
  EXPECT_EQ(pdu.m_wndDecoded->toPlainText(), "Hi");

  pdu.OnCleanText();
  EXPECT_TRUE(pdu.m_wndEncoded->toPlainText().isEmpty());
  EXPECT_TRUE(pdu.m_wndNumber->text().isEmpty());
  EXPECT_TRUE(sim.Commands().empty());  // the workbench never talks to the module
}

TEST_F(SmsSheet, TextLimitsAndClean) {
  CMfcPPtextSms& text = *sheet->m_pTextPage;
  text.m_wndText->setPlainText(QString(170, 'a'));
  EXPECT_EQ(text.m_wndText->toPlainText().size(), 160);
  // 69 units and an emoji that would need units 70 and 71: the pair stays out.
  text.m_wndUnicode->setPlainText(QString(69, 'a') + QString::fromUtf8("👋"));
  EXPECT_EQ(text.m_wndUnicode->toPlainText(), QString(69, 'a'));
  text.m_wndNumber->setText("123");
  text.OnClean();
  EXPECT_TRUE(text.m_wndText->toPlainText().isEmpty());
  EXPECT_TRUE(text.m_wndUnicode->toPlainText().isEmpty());
  EXPECT_EQ(text.m_wndNumber->text(), "123");
}

// A module that takes the message but never answers it stays in its text
// input: after the time-out the ESC that ends it reaches the module before
// the rings are flushed, and the next command is answered.
TEST_F(SmsSheet, EscAfterATimeOutReachesTheModuleAndTheNextCommandIsAnswered) {
  FastClock fast(10);  // the 8 s and 11 s waits for "+CMGS:" in a second
  sheet->SetChannel(nullptr);
  session.channel.reset();
  session.channel = std::make_shared<CAtChannel>(SimPortConfig(sim.SlavePath()), &fast);
  ASSERT_TRUE(session.channel->IsOpen());
  sheet->SetConnectionState(true);
  CMfcPPtextSms& text = *sheet->m_pTextPage;
  CMfcPPPduSms& pdu = *sheet->m_pPduPage;
  text.m_wndNumber->setText("+393331234567");
  text.m_wndText->setPlainText("Hello");
  pdu.m_wndEncoded->setPlainText("0011000C919333937856340000BE02C834");
  for (const bool fromPduPage : {false, true}) {
    SCOPED_TRACE(fromPduPage ? "PDU page" : "Text page");
    sim.UpdateState([](modemsim::SimState& s) { s.smsBodyUnanswered = true; });
    sim.ClearReceived();
    session.shown.clear();
    if (fromPduPage) {
      pdu.OnSendPdu();
      EXPECT_EQ(session.shown, std::vector<std::string>{"PDU Error while\nsending SMS message"});
    } else {
      text.OnSendMsg();
      EXPECT_EQ(text.Status(), "Error (-5) sending SMS message");
    }
    EXPECT_TRUE(sim.WaitForReceived("\x1A\x1B", 2000)) << sim.Received();

    // The module left its text input: the next press is answered.
    sim.UpdateState([](modemsim::SimState& s) { s.smsBodyUnanswered = false; });
    session.shown.clear();
    if (fromPduPage) {
      pdu.OnSendPdu();
      EXPECT_EQ(session.shown, std::vector<std::string>{"SMS message sent"});
    } else {
      text.OnSendMsg();
      EXPECT_EQ(text.Status(), "SMS message sent");
    }
  }
  const std::vector<modemsim::SentSms> sent = sim.State().smsSent;
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].text, "Hello");
  EXPECT_EQ(sent[1].pdu, "0011000C919333937856340000BE02C834");
}

// Switching the alphabet puts the keyboard in the edit that is shown; an
// empty message goes only when the user says so.
TEST_F(SmsSheet, TheShownEditTakesTheKeysAndAnEmptyMessageIsAskedFor) {
  CMfcPPtextSms& text = *sheet->m_pTextPage;
  sheet->SetActivePage(1);
  sheet->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
  QTest::mouseClick(text.m_btnUcs2, Qt::LeftButton);
  QTest::keyClicks(QApplication::focusWidget(), "Hi");
  EXPECT_EQ(text.m_wndUnicode->toPlainText(), "Hi");
  QTest::mouseClick(text.m_btnGsm, Qt::LeftButton);
  QTest::keyClicks(QApplication::focusWidget(), "Yo");
  EXPECT_EQ(text.m_wndText->toPlainText(), "Yo");
  EXPECT_EQ(text.m_wndUnicode->toPlainText(), "Hi");

  text.m_wndNumber->setText("+393331234567");
  text.OnClean();
  for (const bool ucs2 : {false, true}) {
    SCOPED_TRACE(ucs2);
    (ucs2 ? text.m_btnUcs2 : text.m_btnGsm)->click();
    session.asked.clear();
    session.answers = {false};
    text.OnSendMsg();
    EXPECT_EQ(session.asked, std::vector<std::string>{"The message is empty.\nSend an empty SMS message?"});
    EXPECT_EQ(text.Status(), "SMS message not sent");
    EXPECT_TRUE(sim.Commands().empty());
  }
  session.answers = {true};
  text.OnSendMsg();
  EXPECT_EQ(text.Status(), "SMS message sent");
  const std::vector<modemsim::SentSms> sent = sim.State().smsSent;
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(modemsim::ReadSmsPdu(sent[0].pdu).text, u"");
}

// What the chosen alphabet cannot carry is refused before anything goes to
// the module; the 7-bit edit counts septets.
TEST_F(SmsSheet, ACharacterTheAlphabetLacksIsRefusedAndSeptetsAreCounted) {
  CMfcPPtextSms& text = *sheet->m_pTextPage;
  text.m_wndNumber->setText("+393331234567");
  for (const bool tarvex : {false, true}) {
    SCOPED_TRACE(tarvex);
    session.identity.tarvexModule = tarvex;
    session.shown.clear();
    session.shownUtf8.clear();
    text.m_wndText->setPlainText(QString::fromUtf8("Cześć"));
    text.OnSendMsg();
    EXPECT_EQ(session.shown, std::vector<std::string>{GsmTextRefusal(u"ś", tarvex)});
    // As UTF-8, so the box shows the character itself.
    EXPECT_EQ(session.shownUtf8, session.shown);
    EXPECT_EQ(text.Status(), "SMS message not sent");
  }
  EXPECT_TRUE(sim.Commands().empty());

  // 170 '{' would be 340 septets: 80 fit; an escape pair is never split.
  text.m_wndText->setPlainText(QString(170, '{'));
  EXPECT_EQ(text.m_wndText->toPlainText(), QString(80, '{'));
  EXPECT_EQ(text.m_wndText->Length(), 160);
  text.m_wndText->setPlainText(QString(159, 'a') + QString::fromUtf8("€b"));
  EXPECT_EQ(text.m_wndText->toPlainText(), QString(159, 'a'));
  // The longest message goes whole.
  session.shown.clear();
  text.m_wndText->setPlainText(QString(79, '[') + QStringLiteral("ab"));
  text.OnSendMsg();
  EXPECT_EQ(text.Status(), "SMS message sent");
  const std::vector<modemsim::SentSms> sent = sim.State().smsSent;
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(modemsim::ReadSmsPdu(sent[0].pdu).text, std::u16string(79, u'[') + u"ab");
}

}  // namespace

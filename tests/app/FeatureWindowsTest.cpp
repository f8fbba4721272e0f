// The main dialog's feature buttons and its Settings window, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "CPIN_APNSettingsDlg.h"
#include "CPortSettingsDlg.h"
#include "CSettingsDlg.h"
#include "CallWindow.h"
#include "CustomDlg.h"
#include "FeatureHost.h"
#include "MMStatusBar.h"
#include "AppTestSupport.h"
#include "QuillonDlg.h"
#include "settings/FakeFtdiEnum.h"

namespace {

// Presses the main dialog's feature buttons and checks which window ends up shown, whether its
// slot in the slot table is taken or free, and what the Settings pages hand to the dialog. The
// fixture lays out a fake sysfs with one serial port, and Make() builds a dialog on fake services
// and points its feature host at that tree and at a fake FTDI list. Tests then click, read the
// dialog's fields, and ask the slot table through Slots(). Connection changes are played by
// setting the dialog's flag and emitting its signal, so no module is needed.
struct CursorPrompt : RecordingPrompt {
  std::vector<Qt::CursorShape> cursors;  // the override cursor while each box shows
  void Record(const std::string& t) override {
    shown.push_back(t);
    // overrideCursor() is null when no override is set; that is stored as an arrow, so cursors
    // keeps one entry per text in shown.
    const QCursor* c = QApplication::overrideCursor();
    cursors.push_back(c ? c->shape() : Qt::ArrowCursor);
  }
};

// A feature window that only records what the slot table does with it.
struct FakeWindow : IFeatureWindow {
  // A test clears this to play a terminal that is still receiving; IsSerialIdle() reports it.
  bool idle = true;
  bool visible = false;
  int prepared = 0;
  DockRect WindowRect() const override { return {}; }
  // Being placed counts as being shown, just as ShowAndActivate() does, so either call alone sets
  // visible and only HideWindow() clears it.
  void MoveTo(const DockRect&) override { visible = true; }
  void HideWindow() override { visible = false; }
  void Prepare(bool, bool) override { ++prepared; }
  void ShowAndActivate() override { visible = true; }
  bool IsSerialIdle() override { return idle; }
};

class FeatureWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    services = TestServices(store, secrets, prompt, tmp.path());
    // One serial_core port, /dev/ttyS0, in a fake sysfs.
    const QString root = tmp.path() + "/root";
    // The tree copies the way Linux links a tty: class/tty/ttyS0 leads to the tty folder, its
    // device link to the platform device, and that one's driver link to a folder named serial8250.
    // The Settings test expects that name in the port's label, "/dev/ttyS0 --serial8250".
    const QString dev = root + "/sys/devices/platform/serial8250";
    const QString tty = dev + "/tty/ttyS0";
    QDir().mkpath(tty);
    QDir().mkpath(root + "/sys/bus/drivers/serial8250");
    QDir().mkpath(root + "/sys/class/tty");
    QFile type(tty + "/type");
    ASSERT_TRUE(type.open(QIODevice::WriteOnly));
    type.write("4\n");
    type.close();
    // QFile::link takes the target first and the link's own path second. The folders must exist
    // before this, since a link cannot be made in a missing folder.
    ASSERT_TRUE(QFile::link(root + "/sys/bus/drivers/serial8250", dev + "/driver"));
    ASSERT_TRUE(QFile::link(dev, tty + "/device"));
    ASSERT_TRUE(QFile::link(tty, root + "/sys/class/tty/ttyS0"));
    portRoot = root;
  }

  // Reads services at the call, so a test that swaps one, such as the secret store, must do it
  // before. The port root and the FTDI list are set on the host after OnInitDialog() and before a
  // button is pressed, so that Settings lists the fake port and not the machine's own.
  std::unique_ptr<CQuillonDlg> Make() {
    auto dlg = std::make_unique<CQuillonDlg>(services);
    dlg->OnInitDialog();
    dlg->m_featureHost->portRoot = portRoot;
    dlg->m_featureHost->ftdi = &ftdi;
    return dlg;
  }
  // Tests ask for it after the Settings button was pressed, and keep the pointer to check later
  // that the same window comes back.
  static CSettingsDlg* Settings(CQuillonDlg& dlg) { return dlg.m_featureHost->SettingsDlg(); }
  static FeatureSlots& Slots(CQuillonDlg& dlg) { return dlg.m_featureHost->Slots(); }

  QTemporaryDir tmp;
  QString portRoot;
  FakeSettingsStore store;
  RunOnlySecretStore secrets;
  CursorPrompt prompt;
  FakeFtdiEnum ftdi;
  QuillonServices services;
};

TEST_F(FeatureWindows, SettingsOpenedWhileConnectedFollowsTheConnectionBothWays) {
  auto dlg = Make();
  // Only the flag is set and no signal is sent: the window has to take the state over by itself
  // when it is opened.
  dlg->m_bConnected = true;
  QTest::mouseClick(dlg->m_btnSettings, Qt::LeftButton);
  CSettingsDlg* s = Settings(*dlg);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(dlg->m_pSettingsDlg, s);
  EXPECT_TRUE(s->isVisible());
  EXPECT_FALSE(s->m_portPage->m_cbPort->isEnabled());
  EXPECT_FALSE(s->m_portPage->m_cbSpeed->isEnabled());
  EXPECT_FALSE(s->m_btnConnect->isEnabled());
  EXPECT_TRUE(s->m_btnDisconnect->isEnabled());
  EXPECT_FALSE(s->m_pinApnPage->m_editPin->isEnabled());
  // The APN and own number typed while connected take effect on OK.
  ASSERT_TRUE(s->m_pinApnPage->m_editApn->isEnabled());
  ASSERT_TRUE(s->m_btnOk->isEnabled());
  s->m_pinApnPage->m_editApn->setText("web.apn");
  s->m_pinApnPage->m_editMyNum->setText("+4917");
  QTest::mouseClick(s->m_btnOk, Qt::LeftButton);
  EXPECT_FALSE(s->isVisible());
  EXPECT_EQ(dlg->m_strApn, "web.apn");
  EXPECT_EQ(dlg->m_strMyPhoneNbr, "+4917");
  // The port box was disabled, so OK must leave the saved port as it was.
  EXPECT_EQ(dlg->m_strComPort, "COM1");
  QTest::mouseClick(dlg->m_btnSettings, Qt::LeftButton);
  EXPECT_EQ(s->m_pinApnPage->m_editApn->text(), "web.apn");

  // The flag changes before the signal goes out, so a listener that reads either one sees the same
  // state. The window is still open here and must follow without being opened again.
  dlg->m_bConnected = false;
  emit dlg->ConnectionStateChanged(false);
  EXPECT_TRUE(s->m_portPage->m_cbPort->isEnabled());
  EXPECT_TRUE(s->m_btnOk->isEnabled());
  EXPECT_TRUE(s->m_btnConnect->isEnabled());
  EXPECT_FALSE(s->m_btnDisconnect->isEnabled());
  EXPECT_TRUE(s->m_pinApnPage->m_editPin->isEnabled());

  dlg->m_bConnected = true;
  emit dlg->ConnectionStateChanged(true);
  EXPECT_FALSE(s->m_portPage->m_cbPort->isEnabled());
  EXPECT_FALSE(s->m_pinApnPage->m_editPin->isEnabled());
}

TEST_F(FeatureWindows, WithoutAKeyringThePinIsSaidToBeKeptForThisRunWhenItIsApplied) {
  int told = 0;
  // Declared before the dialog, so it is destroyed after it; the dialog works on this store until
  // the end, its close included. The callback counts how often the user is told.
  RunOnlySecretStore runOnly([&] { ++told; });
  services.secrets = &runOnly;
  auto dlg = Make();
  QTest::mouseClick(dlg->m_btnSettings, Qt::LeftButton);
  CSettingsDlg* s = Settings(*dlg);
  s->m_pinApnPage->m_editPin->setText("2580");
  QTest::mouseClick(s->m_btnOk, Qt::LeftButton);
  EXPECT_EQ(dlg->m_strPin, "2580");
  EXPECT_EQ(told, 1);
  // Once: neither a second PIN nor the close says it again.
  QTest::mouseClick(dlg->m_btnSettings, Qt::LeftButton);
  s->m_pinApnPage->m_editPin->setText("1470");
  QTest::mouseClick(s->m_btnOk, Qt::LeftButton);
  // Closed before the count is checked, so that a notice given at closing would show up as a
  // second one.
  EXPECT_TRUE(dlg->close());
  EXPECT_EQ(told, 1);
  std::string kept;
  // The store holds the last PIN applied: 1470 has replaced 2580, although the user was told only
  // about the first.
  ASSERT_EQ(runOnly.Lookup(kPinSecretName, kept), SecretStatus::Ok);
  EXPECT_EQ(kept, "1470");
}

TEST_F(FeatureWindows, SettingsIsMadeOnceReshownAndReopensOnTheLastTab) {
  auto dlg = Make();
  QTest::mouseClick(dlg->m_btnSettings, Qt::LeftButton);
  CSettingsDlg* s = Settings(*dlg);
  ASSERT_NE(s, nullptr);
  // Pressed again while shown: the same window, shown and prepared again.
  QTest::mouseClick(dlg->m_btnSettings, Qt::LeftButton);
  EXPECT_EQ(Settings(*dlg), s);
  EXPECT_TRUE(s->isVisible());

  s->m_wndTabs->setCurrentIndex(1);
  QTest::mouseClick(s->m_btnCancel, Qt::LeftButton);
  EXPECT_FALSE(s->isVisible());
  // Shown() gives null for a slot whose window is not up, which is how these tests tell a freed
  // slot from a merely hidden widget.
  EXPECT_EQ(Slots(*dlg).Shown(kSlotSettings), nullptr);

  QTest::mouseClick(dlg->m_btnSettings, Qt::LeftButton);
  EXPECT_EQ(Settings(*dlg), s);
  EXPECT_TRUE(s->isVisible());
  EXPECT_EQ(s->m_wndTabs->currentIndex(), 1);

  // Its close box frees the slot too; the button brings it back.
  s->close();
  EXPECT_EQ(Slots(*dlg).Shown(kSlotSettings), nullptr);
  QTest::mouseClick(dlg->m_btnSettings, Qt::LeftButton);
  EXPECT_TRUE(s->isVisible());
  EXPECT_TRUE(dlg->m_btnSettings->isEnabled());
  // Qt keeps override cursors on a stack for the whole application, so one set while a window
  // opens and not restored would stay over every window.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(FeatureWindows, OpeningOneWindowHidesTheOther) {
  auto dlg = Make();
  QTest::mouseClick(dlg->m_btnAtTerminal, Qt::LeftButton);
  EXPECT_TRUE(dlg->m_pCustomDlg->isVisible());
  QTest::mouseClick(dlg->m_btnSettings, Qt::LeftButton);
  EXPECT_FALSE(dlg->m_pCustomDlg->isVisible());
  EXPECT_TRUE(Settings(*dlg)->isVisible());
  QTest::mouseClick(dlg->m_btnAtTerminal, Qt::LeftButton);
  EXPECT_TRUE(dlg->m_pCustomDlg->isVisible());
  EXPECT_FALSE(Settings(*dlg)->isVisible());
  // The terminal's close box frees its slot: the next button hides nothing.
  dlg->m_pCustomDlg->close();
  EXPECT_EQ(Slots(*dlg).Shown(kSlotAtTerminal), nullptr);
}

TEST_F(FeatureWindows, BusyTerminalRefusesEveryOtherButtonWithoutAnyChange) {
  auto dlg = Make();
  QTest::mouseClick(dlg->m_btnSettings, Qt::LeftButton);
  CSettingsDlg* s = Settings(*dlg);
  // A terminal still receiving, shown in its slot.
  auto busy = std::make_unique<FakeWindow>();
  // Adopt() takes the ownership, so this plain pointer is what the test watches the window
  // through; it is good only while the dialog's slot table keeps the window.
  FakeWindow* terminal = busy.get();
  Slots(*dlg).Adopt(kSlotAtTerminal, std::move(busy));
  // Pressed while the fake is still idle, so that it is shown and Settings hidden. Only then does
  // idle turn false; from here on each refused press must leave exactly this picture.
  QTest::mouseClick(dlg->m_btnAtTerminal, Qt::LeftButton);
  ASSERT_TRUE(terminal->visible);
  ASSERT_FALSE(s->isVisible());
  terminal->idle = false;

  // The terminal's own button is left out, as the refusal concerns the windows that would replace
  // it. Settings already exists, while the other four windows have not been opened in this test.
  for (QToolButton* b : {dlg->m_btnSettings, dlg->m_btnSms, dlg->m_btnPhonebook, dlg->m_btnCalls,
                         dlg->m_btnConsume}) {
    SCOPED_TRACE(b->objectName().toStdString());
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_TRUE(terminal->visible);
    EXPECT_FALSE(s->isVisible());
    EXPECT_TRUE(b->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
  EXPECT_TRUE(prompt.shown.empty());  // not even a creation failure
  EXPECT_EQ(Slots(*dlg).Shown(kSlotSettings), nullptr);
  EXPECT_NE(Slots(*dlg).Shown(kSlotAtTerminal), nullptr);
}

TEST_F(FeatureWindows, PhonebookAndCallsAreMadeOnceAndFollowTheConnectionState) {
  auto dlg = Make();
  const struct {
    QToolButton* button;
    int slot;
    // The address of the dialog's pointer, not its value: the window is looked up through it after
    // the click, when it has been made.
    QWidget* const* member;
  } cases[] = {{dlg->m_btnPhonebook, kSlotPhonebook, &dlg->m_pPhonebookDlg},
               {dlg->m_btnCalls, kSlotCalls, &dlg->m_pCallDlg}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slot);
    QTest::mouseClick(c.button, Qt::LeftButton);
    // Both windows are handled as a CCallWindow, so one loop checks the same three buttons on
    // each.
    auto* window = qobject_cast<CCallWindow*>(*c.member);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    // Not connected: nothing that talks to the module.
    EXPECT_FALSE(window->m_btnGetList->isEnabled());
    EXPECT_FALSE(window->m_btnDoCall->isEnabled());
    EXPECT_FALSE(window->m_btnDisconnect->isEnabled());
    QTest::mouseClick(c.button, Qt::LeftButton);
    EXPECT_EQ(*c.member, window);  // made once
    EXPECT_TRUE(c.button->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
  // The table runs Phonebook first and Calls last, so Calls is the window left showing after the
  // loop.
  EXPECT_FALSE(dlg->m_pPhonebookDlg->isVisible());  // the Calls window hid it
  // The close box hides the window and frees its slot.
  dlg->m_pCallDlg->close();
  EXPECT_FALSE(dlg->m_pCallDlg->isVisible());
  EXPECT_EQ(Slots(*dlg).Shown(kSlotCalls), nullptr);
  EXPECT_TRUE(prompt.shown.empty());
}

TEST_F(FeatureWindows, SavedComNameSelectsItsDeviceAndStaysAsSavedUntilChanged) {
  auto dlg = Make();
  ASSERT_EQ(dlg->m_strComPort, "COM1");
  QTest::mouseClick(dlg->m_btnSettings, Qt::LeftButton);
  CSettingsDlg* s = Settings(*dlg);
  EXPECT_EQ(s->m_portPage->m_cbPort->currentText(), "/dev/ttyS0 --serial8250");
  EXPECT_TRUE(prompt.shown.empty());  // found: no "NOT AVAILABLE"
  // The sequencer delay is written at once, clamped.
  s->m_pinApnPage->m_spinTimer->setValue(999);
  EXPECT_EQ(dlg->m_nTimerSeq, 180);
  s->m_pinApnPage->m_editApn->setText("web.apn");
  s->m_portPage->m_cbSpeed->setCurrentText("9600");
  QTest::mouseClick(s->m_btnOk, Qt::LeftButton);
  EXPECT_FALSE(s->isVisible());
  EXPECT_EQ(dlg->m_strApn, "web.apn");
  EXPECT_EQ(dlg->m_strComSpeed, "9600");
  EXPECT_EQ(dlg->m_strComPort, "COM1");  // the same port: nothing to map or rewrite
  // The terminal's status bar shows the port and speed in use.
  EXPECT_EQ(dlg->m_pCustomDlg->StatusBar()->PaneText(CCustomDlg::kPanePort), "/dev/ttyS0");
  EXPECT_EQ(dlg->m_pCustomDlg->StatusBar()->PaneText(CCustomDlg::kPaneSpeed), "9600");
}

TEST_F(FeatureWindows, ConnectFromSettingsAppliesThePagesAndKeepsTheWindow) {
  auto dlg = Make();
  QTest::mouseClick(dlg->m_btnSettings, Qt::LeftButton);
  CSettingsDlg* s = Settings(*dlg);
  // A typed path that cannot be opened: Connect, when it runs, fails at once.
  const QString typed = tmp.path() + "/no-such-port";
  s->m_portPage->m_cbPort->setEditText(typed);
  s->m_portPage->m_cbSpeed->setCurrentText("57600");
  // Called directly instead of through the Connect button and its timer, so the pages are applied
  // by the time it returns. Unlike the COM1 case, the typed port differs from the saved one and is
  // stored as typed.
  s->ConnectFromTimer();
  EXPECT_EQ(dlg->m_strComPort, typed.toStdString());
  EXPECT_EQ(dlg->m_strComSpeed, "57600");
  EXPECT_TRUE(s->isVisible());
  EXPECT_NE(Slots(*dlg).Shown(kSlotSettings), nullptr);
}

// COMn becomes /dev/ttyS(n-1) whatever the case of its letters: COM1 gives ttyS0 and com12 gives
// ttyS11. COM0 would need a number below zero and COMX has none, so both come back unchanged, as
// do device paths and the FTDI name.
TEST(SettingsPortName, ComNamesMapToTheSerialDeviceOthersStay) {
  const std::pair<const char*, const char*> cases[] = {
      {"COM1", "/dev/ttyS0"},      {"com12", "/dev/ttyS11"},       {"COM0", "COM0"},
      {"COMX", "COMX"},            {"/dev/ttyUSB0", "/dev/ttyUSB0"}, {"FTDI(SPI)", "FTDI(SPI)"},
      {"/dev/pts/7", "/dev/pts/7"}, {"", ""}};
  for (const auto& [saved, shown] : cases) EXPECT_EQ(SettingsPortName(saved), shown) << saved;
}

}  // namespace

#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QtTest/QTest>

#include "CPIN_APNSettingsDlg.h"
#include "CPortSettingsDlg.h"
#include "CSettingsDlg.h"
#include "FakeFtdiEnum.h"
#include "QtPrinters.h"
#include "SettingsHost.h"
#include "LayoutCheck.h"

namespace {

class FakeSettingsHost : public ISettingsHost {
 public:
  SettingsValues& Settings() override { return values; }
  bool IsConnected() const override { return connected; }
  bool PinAutoEntryOffForRun() const override { return pinOffForRun; }
  bool IsConnectEnabled() const override { return !connected; }
  bool IsDisconnectEnabled() const override { return connected; }
  void Connect() override {
    connectValues = values;
    ++connects;
  }
  void Disconnect() override { ++disconnects; }
  void SetStatusPane(int pane, const QString& text) override { panes[pane] = text; }
  void SettingsClosed() override { ++closes; }
  std::vector<PortInfo> DiscoverPorts() override {
    ++discoveries;
    return ports;
  }
  IFtdiEnum& Ftdi() override { return ftdi; }
  void ShowMessage(const QString& text, bool exclamation) override {
    messages << text;
    lastExclamation = exclamation;
  }

  SettingsValues values;
  SettingsValues connectValues;
  bool connected = false;
  bool pinOffForRun = false;
  int connects = 0, disconnects = 0, closes = 0, discoveries = 0;
  std::map<int, QString> panes;
  std::vector<PortInfo> ports{{"/dev/ttyS0", "serial8250"},
                              {"/dev/ttyUSB0", "FTDI FT232R USB UART"},
                              {"/dev/ttyUSB1", "Zarel LTE USB Modem #1"}};
  FakeFtdiEnum ftdi;
  QStringList messages;
  bool lastExclamation = false;
};

class SettingsDlgTest : public ::testing::Test {
 protected:
  SettingsDlgTest() {
    host.values.m_strComPort = "/dev/ttyUSB1";
    host.values.m_strComSpeed = "115200";
    host.values.m_nComParity = 1;
    host.values.m_nComDataBits = 0;
    host.values.m_nComStopBits = 1;
    host.values.m_nComFlowControl = 2;
    host.values.m_bAutoEnterPIN = true;
    host.values.m_strPin = "4321";
    host.values.m_bAutoEnterAPN = true;
    host.values.m_strApn = "internet";
    host.values.m_strMyPhoneNbr = "+39555";
    host.values.m_nTimerSeq = 10;
  }

  // The main dialog's Settings button.
  CSettingsDlg& Open() {
    const bool created = !dlg;
    if (created) dlg = std::make_unique<CSettingsDlg>(host);
    dlg->PrepareForShow(created);
    dlg->show();
    return *dlg;
  }

  std::vector<QWidget*> PortControls() {
    CPortSettingsDlg& p = *dlg->m_portPage;
    std::vector<QWidget*> w{p.m_cbPort, p.m_cbSpeed};
    for (QButtonGroup* g : {p.m_groupParity, p.m_groupDataBits, p.m_groupStopBits, p.m_groupFlow})
      for (QAbstractButton* b : g->buttons()) w.push_back(b);
    return w;
  }

  FakeSettingsHost host;
  std::unique_ptr<CSettingsDlg> dlg;
};

TEST_F(SettingsDlgTest, OpeningSelectsSavedValuesAndListsPortsWithBridgeLast) {
  CSettingsDlg& d = Open();
  CPortSettingsDlg& p = *d.m_portPage;
  EXPECT_EQ(p.PortEntries(),
            (QStringList{"/dev/ttyS0 --serial8250", "/dev/ttyUSB0 --FTDI FT232R USB UART",
                         "/dev/ttyUSB1 --Zarel LTE USB Modem #1", "FTDI(SPI)"}));
  EXPECT_EQ(p.m_cbPort->currentIndex(), 2);
  EXPECT_EQ(p.m_staticPortDescription->text(), "Zarel LTE USB Modem #1");
  EXPECT_EQ(p.m_cbSpeed->currentText(), "115200");
  EXPECT_EQ(p.m_groupParity->checkedId(), 1);
  EXPECT_EQ(p.m_groupStopBits->checkedId(), 1);
  EXPECT_EQ(p.m_groupFlow->checkedId(), 2);
  EXPECT_EQ(d.m_pinApnPage->m_editApn->text(), "internet");
  EXPECT_TRUE(host.messages.isEmpty());
}

TEST_F(SettingsDlgTest, BothPagesFitWithNothingCutOrOverlapping) {
  host.values.m_strComPort = "/dev/ttyUSB0";
  CSettingsDlg& d = Open();
  EXPECT_GE(d.width(), 400);
  EXPECT_GE(d.height(), 400);
  for (int tab : {0, 1}) {
    SCOPED_TRACE(tab);
    d.m_wndTabs->setCurrentIndex(tab);
    QApplication::processEvents();
    ExpectNothingCutOrOverlapping(&d);
  }
  // The short labels are one line, and the port and speed boxes line up.
  for (const char* text : {"COM Port", "Baud Rate", "SIM PIN", "APN", "My Phone Number"}) {
    bool found = false;
    for (QLabel* l : d.findChildren<QLabel*>())
      if (l->text() == text) found = true;
    EXPECT_TRUE(found) << text;
  }
  const CPortSettingsDlg& p = *d.m_portPage;
  EXPECT_EQ(p.m_cbPort->geometry().left(), p.m_cbSpeed->geometry().left());
  EXPECT_EQ(p.m_cbPort->geometry().right(), p.m_cbSpeed->geometry().right());
  EXPECT_EQ(p.m_staticPortDescription->text(), "FTDI FT232R USB UART");
  EXPECT_EQ(p.m_staticPortDescription->geometry().left(), p.m_cbPort->geometry().left());
  const CPIN_APNSettingsDlg& pin = *d.m_pinApnPage;
  for (QWidget* box : std::initializer_list<QWidget*>{pin.m_editApn, pin.m_editMyNum, pin.m_spinTimer})
    EXPECT_EQ(box->geometry().left(), pin.m_editPin->geometry().left());
}

TEST_F(SettingsDlgTest, OpeningFollowsTheConnectionState) {
  host.connected = true;
  CSettingsDlg& d = Open();
  for (QWidget* w : PortControls()) EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
  EXPECT_FALSE(d.m_btnConnect->isEnabled());
  EXPECT_TRUE(d.m_btnDisconnect->isEnabled());
  EXPECT_FALSE(d.m_pinApnPage->m_editPin->isEnabled());
  EXPECT_TRUE(d.m_pinApnPage->m_editApn->isEnabled());
  EXPECT_TRUE(d.m_pinApnPage->m_editMyNum->isEnabled());

  d.OnCancel();
  host.connected = false;
  Open();
  for (QWidget* w : PortControls()) EXPECT_TRUE(w->isEnabled());
  EXPECT_TRUE(d.m_btnConnect->isEnabled());
  EXPECT_FALSE(d.m_btnDisconnect->isEnabled());
  EXPECT_TRUE(d.m_btnOk->isEnabled());
  EXPECT_TRUE(d.m_pinApnPage->m_editPin->isEnabled());
}

TEST_F(SettingsDlgTest, ReopeningShowsTheLastTab) {
  CSettingsDlg& d = Open();
  d.m_wndTabs->setCurrentIndex(1);
  d.OnOK();
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(host.closes, 1);
  Open();
  EXPECT_EQ(d.m_wndTabs->currentIndex(), 1);
  EXPECT_TRUE(d.m_pinApnPage->isVisible());
}

TEST_F(SettingsDlgTest, CancelKeepsEverythingButTheDelay) {
  const SettingsValues before = host.values;
  CSettingsDlg& d = Open();
  CPortSettingsDlg& p = *d.m_portPage;
  p.m_cbPort->setCurrentIndex(0);
  p.m_cbSpeed->setCurrentIndex(3);
  p.m_groupParity->button(4)->setChecked(true);
  d.m_pinApnPage->m_checkApn->setChecked(false);
  d.m_pinApnPage->m_editApn->setText("other");
  d.m_pinApnPage->m_spinTimer->setValue(77);
  EXPECT_EQ(host.values.m_nTimerSeq, 77) << "the delay is written at once";
  d.OnCancel();

  SettingsValues expected = before;
  expected.m_nTimerSeq = 77;
  EXPECT_EQ(host.values, expected);

  // OK takes the same edits.
  Open();
  p.m_cbPort->setCurrentIndex(0);
  p.m_groupParity->button(4)->setChecked(true);
  d.m_pinApnPage->m_editApn->setText("other");
  d.OnOK();
  EXPECT_EQ(host.values.m_strComPort, "/dev/ttyS0");
  EXPECT_EQ(host.values.m_nComParity, 4);
  EXPECT_EQ(host.values.m_strApn, "other");
  EXPECT_EQ(host.panes[1], "/dev/ttyS0");
}

TEST_F(SettingsDlgTest, UnavailablePortIsReportedAndReplacedAtOnce) {
  host.values.m_strComPort = "/dev/ttyACM9";
  host.values.m_strComSpeed = "7";
  Open();
  ASSERT_EQ(host.messages.size(), 1);
  EXPECT_EQ(host.messages[0],
            "Last Saved COM Port was: /dev/ttyACM9\n\n/dev/ttyACM9 is currently NOT AVAILABLE!");
  EXPECT_TRUE(host.lastExclamation);
  EXPECT_EQ(host.values.m_strComPort, "/dev/ttyS0");
  EXPECT_EQ(host.panes[1], "/dev/ttyS0");
  EXPECT_EQ(host.values.m_strComSpeed, "110");
  EXPECT_EQ(host.panes[2], "110");
}

TEST_F(SettingsDlgTest, TypedPathIsTakenAndKeptOnReopening) {
  QTemporaryFile pty;  // stands for a pseudo-terminal's path
  ASSERT_TRUE(pty.open());
  CSettingsDlg& d = Open();
  d.m_portPage->m_cbPort->lineEdit()->clear();
  QTest::keyClicks(d.m_portPage->m_cbPort->lineEdit(), pty.fileName());
  d.OnOK();
  EXPECT_EQ(host.values.m_strComPort, pty.fileName());

  Open();
  EXPECT_TRUE(host.messages.isEmpty());
  EXPECT_EQ(d.m_portPage->m_cbPort->currentText(), pty.fileName());
  EXPECT_EQ(host.values.m_strComPort, pty.fileName());
}

TEST_F(SettingsDlgTest, BridgeEntryFillsSpiListOnceAndAppliesTheDevice) {
  host.ftdi.devices = 2;
  CSettingsDlg& d = Open();
  CPortSettingsDlg& p = *d.m_portPage;
  EXPECT_FALSE(p.m_cbSpiDevice->isEnabled());
  for (int i = 0; i < 2; ++i) {
    p.m_cbPort->setCurrentIndex(3);
    p.FillSpiDevices();
  }
  EXPECT_TRUE(p.m_cbSpiDevice->isEnabled());
  ASSERT_EQ(p.m_cbSpiDevice->count(), 2);
  EXPECT_EQ(p.m_cbSpiDevice->currentText(), "2");
  EXPECT_EQ(p.GetSpiDevice(), 2);
  EXPECT_EQ(p.m_staticPortDescription->text(), "FTDI(SPI)");
  d.OnOK();
  EXPECT_EQ(host.values.m_strComPort, "FTDI(SPI)");
  EXPECT_EQ(host.values.m_nFtdiDevice, 2);

  // Back to a serial port: the SPI list empties and locks.
  Open();
  p.m_cbPort->setCurrentIndex(1);
  p.FillSpiDevices();
  EXPECT_FALSE(p.m_cbSpiDevice->isEnabled());
  EXPECT_EQ(p.m_cbSpiDevice->count(), 0);
  EXPECT_EQ(p.GetPortName(1), "/dev/ttyUSB0");
}

TEST_F(SettingsDlgTest, SavedBridgeFirstOpeningAsksTheLibrary) {
  host.values.m_strComPort = "FTDI(SPI)";
  host.ftdi.countStatus = 3;
  CSettingsDlg& d = Open();
  EXPECT_TRUE(d.m_portPage->m_cbSpiDevice->isEnabled());
  EXPECT_EQ(host.messages, QStringList{"SPI Can not get number of devices, err: 3\n"});
  d.OnCancel();
  Open();  // later openings leave the SPI list alone
  EXPECT_EQ(host.ftdi.countCalls, 1);
}

TEST_F(SettingsDlgTest, DropDownRebuildsTheListAndLosesTheSelection) {
  CSettingsDlg& d = Open();
  CPortSettingsDlg& p = *d.m_portPage;
  host.ports.push_back({"/dev/rfcomm0", "Bluetooth serial link"});
  p.m_cbPort->onDropDown();
  EXPECT_EQ(p.m_cbPort->currentIndex(), -1);
  EXPECT_EQ(p.PortEntries().size(), 5);
  EXPECT_EQ(p.PortEntries().back(), "FTDI(SPI)");
  d.OnOK();  // nothing chosen: the saved port stays
  EXPECT_EQ(host.values.m_strComPort, "/dev/ttyUSB1");
}

TEST_F(SettingsDlgTest, PinIsMaskedDigitsOnly) {
  CSettingsDlg& d = Open();
  QLineEdit* pin = d.m_pinApnPage->m_editPin;
  EXPECT_EQ(pin->echoMode(), QLineEdit::Password);
  EXPECT_NE(pin->displayText(), "4321");
  pin->clear();
  QTest::keyClicks(pin, "12a3;-4");
  EXPECT_EQ(pin->text(), "1234");
  d.OnOK();
  EXPECT_EQ(host.values.m_strPin, "1234");
}

TEST_F(SettingsDlgTest, DelayEditClampsAndWritesAtOnce) {
  host.values.m_nTimerSeq = 0;
  CSettingsDlg& d = Open();
  EXPECT_EQ(host.values.m_nTimerSeq, 1) << "a stored 0 becomes 1 when the window is made";
  QSpinBox* spin = d.m_pinApnPage->m_spinTimer;
  struct Case {
    const char* typed;
    int stored;
    const char* shown;
  } cases[] = {{"0", 1, "1"}, {"999", 180, "180"}, {"45", 45, "45"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    spin->selectAll();
    QTest::keyClicks(spin, c.typed);
    EXPECT_EQ(host.values.m_nTimerSeq, c.stored);
    EXPECT_EQ(spin->text(), c.shown);
  }
  spin->setValue(180);
  spin->stepUp();
  EXPECT_EQ(host.values.m_nTimerSeq, 180);
  spin->setValue(1);
  spin->stepDown();
  EXPECT_EQ(host.values.m_nTimerSeq, 1);
}

TEST_F(SettingsDlgTest, ConnectRelayAppliesThenConnectsOrRefuses) {
  CSettingsDlg& d = Open();
  d.m_btnConnect->click();
  EXPECT_TRUE(d.m_connectTimer.isActive());
  EXPECT_EQ(d.m_connectTimer.interval(), 150);
  EXPECT_EQ(host.connects, 0) << "not inside the click";
  d.m_connectTimer.stop();

  d.m_portPage->m_cbSpeed->setCurrentIndex(6);
  d.ConnectFromTimer();
  EXPECT_EQ(host.connects, 1);
  EXPECT_EQ(host.connectValues.m_strComSpeed, "9600") << "settings applied before Connect";
  EXPECT_TRUE(d.isVisible()) << "the relay's apply does not hide anything";
  EXPECT_TRUE(d.m_portPage->isVisible());

  host.connected = true;
  d.ConnectFromTimer();
  EXPECT_EQ(host.connects, 1);
  EXPECT_EQ(host.messages, QStringList{"Connect button not enabled"});
  EXPECT_FALSE(d.m_btnConnect->isEnabled());

  host.connected = false;
  d.DisconnectFromTimer();
  EXPECT_EQ(host.disconnects, 0);
  EXPECT_EQ(host.messages.back(), "Disconnect button not enabled");
  EXPECT_FALSE(d.m_btnDisconnect->isEnabled());
}

TEST_F(SettingsDlgTest, ConnectionStateLocksAndUnlocksBothWays) {
  CSettingsDlg& d = Open();
  d.SetConnectionState(true);
  EXPECT_TRUE(d.m_btnOk->isEnabled());  // it applies the APN and own number
  EXPECT_FALSE(d.m_pinApnPage->m_checkPin->isEnabled());
  EXPECT_FALSE(d.m_pinApnPage->m_editPin->isEnabled());
  EXPECT_TRUE(d.m_pinApnPage->m_checkApn->isEnabled());
  for (QWidget* w : PortControls()) EXPECT_FALSE(w->isEnabled());
  d.SetConnectionState(false);
  EXPECT_TRUE(d.m_btnOk->isEnabled());
  EXPECT_TRUE(d.m_pinApnPage->m_checkPin->isEnabled());
  for (QWidget* w : PortControls()) EXPECT_TRUE(w->isEnabled());
}

TEST_F(SettingsDlgTest, OkWhileConnectedTakesTheApnAndOwnNumberOnly) {
  CSettingsDlg& d = Open();
  CPortSettingsDlg& p = *d.m_portPage;
  CPIN_APNSettingsDlg& pin = *d.m_pinApnPage;
  // Port page edits left unapplied when a Connect started elsewhere.
  p.m_cbPort->setCurrentIndex(0);
  p.m_cbSpeed->setCurrentIndex(3);
  p.m_groupParity->button(4)->setChecked(true);
  pin.m_editPin->setText("1111");
  host.connected = true;
  d.SetConnectionState(true);

  pin.m_editApn->setText("web.apn");
  pin.m_checkApn->setChecked(false);
  pin.m_editMyNum->setText("+4917");
  pin.m_checkMyNum->setChecked(true);
  QTest::mouseClick(d.m_btnOk, Qt::LeftButton);
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(host.values.m_strApn, "web.apn");
  EXPECT_FALSE(host.values.m_bAutoEnterAPN);
  EXPECT_EQ(host.values.m_strMyPhoneNbr, "+4917");
  EXPECT_TRUE(host.values.m_bAutoCheckMyPhoneNbr);
  // The open connection's port and line, and the locked PIN, stay.
  EXPECT_EQ(host.values.m_strComPort, "/dev/ttyUSB1");
  EXPECT_EQ(host.values.m_strComSpeed, "115200");
  EXPECT_EQ(host.values.m_nComParity, 1);
  EXPECT_EQ(host.values.m_strPin, "4321");
  EXPECT_TRUE(host.panes.empty());
}

TEST_F(SettingsDlgTest, PinSwitchShowsTheAutomaticEntryInForce) {
  CSettingsDlg& d = Open();
  QCheckBox* box = d.m_pinApnPage->m_checkPin;
  ASSERT_TRUE(box->isChecked());
  EXPECT_TRUE(box->toolTip().isEmpty());
  // Connect found the stored PIN rejected.
  host.pinOffForRun = true;
  host.connected = true;
  d.SetConnectionState(true);
  EXPECT_FALSE(box->isChecked());
  EXPECT_TRUE(box->toolTip().contains("rejected")) << box->toolTip().toStdString();
  host.connected = false;
  d.OnCancel();
  Open();
  EXPECT_FALSE(box->isChecked());
  EXPECT_TRUE(box->isEnabled());
  host.pinOffForRun = false;  // ticked again and applied
  d.SetConnectionState(false);
  EXPECT_TRUE(box->toolTip().isEmpty());
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

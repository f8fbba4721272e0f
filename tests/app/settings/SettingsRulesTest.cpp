#include <gtest/gtest.h>

#include "FakeFtdiEnum.h"
#include "QtPrinters.h"
#include "SettingsRules.h"

namespace {

const QStringList kEntries{"/dev/ttyS30 --serial8250", "/dev/ttyS3 --serial8250",
                           "/dev/ttyUSB0 --FTDI FT232R USB UART", "FTDI(SPI)"};

TEST(SavedPort, FoundIgnoringCaseWholeOrByPrefix) {
  struct Case {
    const char* saved;
    int index;
  } cases[] = {
      {"/dev/ttyS3", 1},            // not the ttyS30 entry listed before it
      {"/DEV/TTYS30", 0},           // case ignored
      {"/dev/ttyUSB0", 2},          // description mentions FTDI: still a serial port
      {"ftdi(spi)", 3},             // whole-text match of the bridge entry
      {"/dev/ttyS3 --serial8250", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saved);
    const SavedPortSelection s = SelectSavedPort(kEntries, c.saved, false);
    EXPECT_EQ(s.index, c.index);
    EXPECT_FALSE(s.message);
    EXPECT_FALSE(s.replacedPort);
  }
}

TEST(SavedPort, NotFoundGivesMessageAndSelectsFirstEntry) {
  const SavedPortSelection s = SelectSavedPort(kEntries, "/dev/ttyS", false);
  ASSERT_TRUE(s.message);
  EXPECT_EQ(*s.message,
            "Last Saved COM Port was: /dev/ttyS\n\n/dev/ttyS is currently NOT AVAILABLE!");
  EXPECT_EQ(s.index, 0);
  EXPECT_EQ(s.replacedPort, "/dev/ttyS30");

  // Only the bridge entry left: it replaces the port whole.
  const SavedPortSelection b = SelectSavedPort({"FTDI(SPI)"}, "/dev/ttyUSB7", false);
  EXPECT_TRUE(b.message);
  EXPECT_EQ(b.replacedPort, "FTDI(SPI)");

  // Empty list: message, nothing selected, nothing replaced.
  const SavedPortSelection e = SelectSavedPort({}, "/dev/ttyUSB7", false);
  EXPECT_TRUE(e.message);
  EXPECT_EQ(e.index, -1);
  EXPECT_FALSE(e.replacedPort);
}

TEST(SavedPort, EmptySavedSelectsNothingAndPresentTypedPathIsKept) {
  const SavedPortSelection none = SelectSavedPort(kEntries, "", false);
  EXPECT_EQ(none.index, -1);
  EXPECT_FALSE(none.message);

  const SavedPortSelection typed = SelectSavedPort(kEntries, "/dev/pts/7", true);
  EXPECT_TRUE(typed.keepTyped);
  EXPECT_EQ(typed.index, -1);
  EXPECT_FALSE(typed.message);
  EXPECT_FALSE(typed.replacedPort);
}

TEST(PortName, EntriesTypedPathsAndTheBridge) {
  EXPECT_EQ(PortNameOfEntry("/dev/ttyUSB0 --FTDI FT232R USB UART"), "/dev/ttyUSB0");
  EXPECT_EQ(PortNameOfEntry("/dev/ttyS0 --"), "/dev/ttyS0");
  EXPECT_EQ(PortNameOfEntry("FTDI(SPI)"), "FTDI(SPI)");
  EXPECT_EQ(PortNameOfEntry("  /dev/pts/3 "), "/dev/pts/3");
  EXPECT_EQ(PortNameOfEntry(""), "");
  EXPECT_TRUE(IsSpiBridgePort("FTDI(SPI)"));
  EXPECT_FALSE(IsSpiBridgePort("/dev/ttyUSB0"));
}

TEST(SavedSpeed, SearchStartsAfterFirstEntryAndWraps) {
  const QStringList speeds = SpeedListEntries();
  ASSERT_EQ(speeds.size(), 16);
  struct Case {
    const char* saved;
    int index;
    const char* replaced;  // nullptr: kept
  } cases[] = {
      {"115200", 12, nullptr},
      {"1200", 3, nullptr},
      {"110", 0, nullptr},      // reached only by wrapping
      {"11", 12, nullptr},      // "115200" comes before the wrap to "110"
      {"9600", 6, nullptr},
      {"921600", 15, nullptr},
      {"12345", 0, "110"},      // not listed: first entry, no message
      {"", -1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saved);
    const SavedSpeedSelection s = SelectSavedSpeed(speeds, c.saved);
    EXPECT_EQ(s.index, c.index);
    if (c.replaced)
      EXPECT_EQ(s.replacedSpeed, c.replaced);
    else
      EXPECT_FALSE(s.replacedSpeed);
  }
  EXPECT_EQ(FindSpeed({}, "9600"), -1);
}

SettingsValues Saved() {
  SettingsValues v;
  v.m_strComPort = "/dev/ttyUSB0";
  v.m_strComSpeed = "115200";
  v.m_nComParity = 2;
  v.m_nComDataBits = 1;
  v.m_nComStopBits = 1;
  v.m_nComFlowControl = 2;
  v.m_nFtdiDevice = 2;
  v.m_bAutoEnterPIN = true;
  v.m_strPin = "1234";
  v.m_strApn = "internet";
  v.m_strMyPhoneNbr = "+391234";
  v.m_nTimerSeq = 5;
  return v;
}

TEST(Apply, OutOfRangeOrNoneLeavesLineFormatButFlowIsCopied) {
  struct Case {
    int parity, data, stop, flow;
    int wantParity, wantData, wantStop, wantFlow;
  } cases[] = {
      {0, 0, 0, 0, 0, 0, 0, 0},
      {4, 1, 1, 1, 4, 1, 1, 1},
      {-1, -1, -1, -1, 2, 1, 1, -1},
      {5, 2, 2, 3, 2, 1, 1, 3},
  };
  for (const Case& c : cases) {
    SettingsValues v = Saved();
    PageValues p = PagesFromSettings(v);
    p.nParity = c.parity;
    p.nDataBits = c.data;
    p.nStopBits = c.stop;
    p.nFlowControl = c.flow;
    ApplyPageValues(p, v);
    EXPECT_EQ(v.m_nComParity, c.wantParity);
    EXPECT_EQ(v.m_nComDataBits, c.wantData);
    EXPECT_EQ(v.m_nComStopBits, c.wantStop);
    EXPECT_EQ(v.m_nComFlowControl, c.wantFlow);
  }
}

TEST(Apply, PortSpeedAndSpiDeviceOnlyWhenChosen) {
  SettingsValues v = Saved();
  PageValues p = PagesFromSettings(v);
  p.spiDevice = 3;
  ApplyResult r = ApplyPageValues(p, v);  // nothing selected: port and speed kept
  EXPECT_FALSE(r.portChanged);
  EXPECT_FALSE(r.speedChanged);
  EXPECT_EQ(v, Saved());

  p.portText = "/dev/ttyS3 --serial8250";
  p.speedText = "9600";
  r = ApplyPageValues(p, v);
  EXPECT_TRUE(r.portChanged);
  EXPECT_TRUE(r.speedChanged);
  EXPECT_EQ(v.m_strComPort, "/dev/ttyS3");
  EXPECT_EQ(v.m_strComSpeed, "9600");
  EXPECT_EQ(v.m_nFtdiDevice, 2) << "a serial port leaves the SPI device alone";

  p.portText = "/dev/ttyUSB0 --FTDI FT232R USB UART";
  ApplyPageValues(p, v);
  EXPECT_EQ(v.m_strComPort, "/dev/ttyUSB0");
  EXPECT_EQ(v.m_nFtdiDevice, 2);

  p.portText = "FTDI(SPI)";
  ApplyPageValues(p, v);
  EXPECT_EQ(v.m_strComPort, "FTDI(SPI)");
  EXPECT_EQ(v.m_nFtdiDevice, 3);

  p.portText = "/dev/pts/4";  // typed
  p.spiDevice = -1;
  ApplyPageValues(p, v);
  EXPECT_EQ(v.m_strComPort, "/dev/pts/4");
  EXPECT_EQ(v.m_nFtdiDevice, 3);
}

TEST(Apply, PinPageValuesAndDelayUntouched) {
  SettingsValues v = Saved();
  PageValues p = PagesFromSettings(v);
  p.bPinCheck = false;
  p.strPinText = "0000";
  p.bApnCheck = true;
  p.strApnText = "web";
  p.bMyNumCheck = true;
  p.strMyNumText = "555";
  v.m_nTimerSeq = 42;  // written by the page meanwhile
  ApplyPageValues(p, v);
  EXPECT_FALSE(v.m_bAutoEnterPIN);
  EXPECT_EQ(v.m_strPin, "0000");
  EXPECT_TRUE(v.m_bAutoEnterAPN);
  EXPECT_EQ(v.m_strApn, "web");
  EXPECT_TRUE(v.m_bAutoCheckMyPhoneNbr);
  EXPECT_EQ(v.m_strMyPhoneNbr, "555");
  EXPECT_EQ(v.m_nTimerSeq, 42);
}

TEST(SequenceDelay, ClampsAndCorrectsTheEdit) {
  struct Case {
    const char* text;
    std::optional<int> value;
    std::optional<QString> corrected;
  } cases[] = {
      {"0", 1, QString("1")},     {"999", 180, QString("180")}, {"181", 180, QString("180")},
      {"180", 180, std::nullopt}, {"1", 1, std::nullopt},       {"60", 60, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const DelayEdit d = SequenceDelayFromText(c.text);
    EXPECT_EQ(d.value, c.value);
    EXPECT_EQ(d.correctedText, c.corrected);
  }
  EXPECT_EQ(ClampSequenceDelay(0), 1);
  EXPECT_EQ(ClampSequenceDelay(-5), 1);
  EXPECT_EQ(ClampSequenceDelay(181), 180);
  EXPECT_EQ(ClampSequenceDelay(17), 17);
}

const std::vector<PortInfo> kPorts{{"/dev/ttyS1", "serial8250"},
                                   {"/dev/ttyS10", "serial8250 #10"},
                                   {"/dev/ttyUSB0", "FTDI FT232R USB UART"}};

TEST(SpiDevices, DeviceCountsFillTheList) {
  struct Case {
    int devices;
    QStringList items;
    int selected;
  } cases[] = {
      {0, {}, -1},
      {1, {"1"}, 0},
      {2, {"1", "2"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.devices);
    FakeFtdiEnum ftdi;
    ftdi.devices = c.devices;
    const SpiDevicesUpdate u = ComputeSpiDevices(QString("FTDI(SPI)"), kPorts, ftdi);
    EXPECT_TRUE(u.enable);
    EXPECT_TRUE(u.refill);
    EXPECT_EQ(u.items, c.items);
    EXPECT_EQ(u.selected, c.selected);
    EXPECT_EQ(u.deviceCount, c.devices);
    EXPECT_EQ(u.description, "FTDI(SPI)");
    EXPECT_FALSE(u.message);
  }
}

TEST(SpiDevices, LibraryFailuresShowTheirMessagesAndKeepTheList) {
  FakeFtdiEnum countFails;
  countFails.countStatus = 4;
  SpiDevicesUpdate u = ComputeSpiDevices(QString("FTDI(SPI)"), kPorts, countFails);
  EXPECT_EQ(u.message, "SPI Can not get number of devices, err: 4\n");
  EXPECT_TRUE(u.enable);
  EXPECT_FALSE(u.refill);
  EXPECT_FALSE(u.deviceCount);

  FakeFtdiEnum versionFails;
  versionFails.versionStatus = 1;
  u = ComputeSpiDevices(QString("FTDI(SPI)"), kPorts, versionFails);
  EXPECT_EQ(u.message, "Error reading FTDI library version");
  EXPECT_FALSE(u.refill);
  EXPECT_EQ(versionFails.countCalls, 0);
}

TEST(SpiDevices, SerialEntriesShowTheirDescriptionAndNeverAskTheLibrary) {
  FakeFtdiEnum ftdi;
  ftdi.devices = 2;
  // ttyS10 must not be taken for ttyS1.
  SpiDevicesUpdate u = ComputeSpiDevices(QString("/dev/ttyS10 --serial8250 #10"), kPorts, ftdi);
  EXPECT_EQ(u.description, "serial8250 #10");
  EXPECT_TRUE(u.clearAndDisable);
  // A serial adapter whose description says FTDI is not the bridge.
  u = ComputeSpiDevices(QString("/dev/ttyUSB0 --FTDI FT232R USB UART"), kPorts, ftdi);
  EXPECT_EQ(u.description, "FTDI FT232R USB UART");
  EXPECT_TRUE(u.clearAndDisable);
  EXPECT_FALSE(u.enable);
  // A port no longer present: blank description, SPI controls untouched.
  u = ComputeSpiDevices(QString("/dev/ttyUSB9 --gone"), kPorts, ftdi);
  EXPECT_EQ(u.description, "");
  EXPECT_FALSE(u.clearAndDisable || u.enable || u.refill);
  // Nothing selected.
  u = ComputeSpiDevices(std::nullopt, kPorts, ftdi);
  EXPECT_EQ(u.description, "");
  EXPECT_FALSE(u.clearAndDisable || u.enable || u.refill);
  EXPECT_EQ(ftdi.versionCalls + ftdi.countCalls, 0);
}

}  // namespace

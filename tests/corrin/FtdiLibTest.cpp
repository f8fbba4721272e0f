// The libftdi1 layer on a machine without an FTDI chip, and the process-wide
// FTDI layer switch that Connect and the port page go through.

#include <gtest/gtest.h>

#include "AtChannel.h"
#include "FakeClock.h"
#include "FakeFtdi.h"
#include "FtdiApi.h"
#include "Spi.h"

namespace {

TEST(FtdiLibTest, OpenOfAnAbsentDeviceFailsWithItsText) {
  // Through the channel, as Connect builds it: the real device on libftdi1.
  CChnlConfig cfg;
  cfg.ChnlType = kChnlSpi;
  cfg.ChnlPort = "No Such Bridge A";
  CAtChannel ch(cfg);
  EXPECT_FALSE(ch.IsOpen());
  EXPECT_EQ(ch.GetLastDeviceError(), " - FT_OpenEx failed opening No Such Bridge A (ftStatus: 2)");
}

TEST(FtdiLibTest, CallsOnNoHandleFailInsteadOfCrashing) {
  IFtdiApi& api = LibFtdiApi();
  uint32_t n = 7;
  uint8_t b = 0;
  EXPECT_EQ(api.GetQueueStatus(nullptr, &n), kFtInvalidHandle);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(api.Read(nullptr, &b, 1, &n), kFtInvalidHandle);
  EXPECT_EQ(api.Write(nullptr, &b, 1, &n), kFtInvalidHandle);
  EXPECT_EQ(api.SetBitMode(nullptr, 0, kFtBitModeReset), kFtInvalidHandle);
  EXPECT_EQ(api.Close(nullptr), kFtInvalidHandle);
}

TEST(FtdiLibTest, VersionNamesTheLibrary) {
  std::string v;
  ASSERT_EQ(LibFtdiApi().GetLibraryVersion(&v), kFtOk);
  EXPECT_EQ(v.rfind("libftdi1 1.", 0), 0u) << v;
}

TEST(FtdiLibTest, EnumerationFindsNoDevice) {
  uint32_t count = 99;
  int st = LibFtdiApi().CreateDeviceInfoList(&count);
  EXPECT_EQ(count, 0u);
  if (!LibFtdiUsbAvailable()) {
    // Without USB the count is a failure the port page reports.
    EXPECT_NE(st, kFtOk);
    GTEST_SKIP() << "this machine offers no USB at all (libusb cannot start)";
  }
  ASSERT_EQ(st, kFtOk);
  std::vector<std::string> list{"stale"};
  ASSERT_EQ(LibFtdiApi().GetDeviceInfoList(&list), kFtOk);
  EXPECT_TRUE(list.empty());
}

TEST(FtdiLibTest, OverrideReplacesTheLayerForEnumerationAndOpen) {
  FakeClock clock;
  FakeFtdi fake;
  fake.devices = {"Quad RS232-HS A", "Quad RS232-HS B", "Quad RS232-HS C"};
  SetFtdiApiOverride(&fake);
  uint32_t count = 0;
  std::vector<std::string> list;
  std::string version;
  EXPECT_EQ(FtdiEnum().GetLibraryVersion(&version), kFtOk);
  EXPECT_EQ(FtdiEnum().CreateDeviceInfoList(&count), kFtOk);
  EXPECT_EQ(FtdiEnum().GetDeviceInfoList(&list), kFtOk);
  {
    CIMCSpi dev("Quad RS232-HS C", SpiOptions{nullptr, &clock, false});
    EXPECT_TRUE(dev.IsInited()) << dev.ErrorText();
    EXPECT_EQ(fake.openedDescription, "Quad RS232-HS C");
  }
  SetFtdiApiOverride(nullptr);
  EXPECT_EQ(version, "fake-ftdi 1.0");
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(list, fake.devices);
  EXPECT_EQ(&FtdiApi(), &LibFtdiApi());
}

}  // namespace

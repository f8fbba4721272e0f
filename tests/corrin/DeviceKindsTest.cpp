// The file device and the multiplexer placeholder.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "AtChannel.h"
#include "CmuxChnl.h"
#include "DeviceFactory.h"
#include "Disk.h"

namespace {

class TempFile {
 public:
  TempFile() {
    char name[] = "/tmp/corrin-disk-XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    path = name;
  }
  ~TempFile() { std::remove(path.c_str()); }
  void Fill(const std::string& bytes) const {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::string Contents() const {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::string path;
};

std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 31 + 7);
  return s;
}

CChnlConfig FileConfig(const std::string& name, int mode) {
  CChnlConfig cfg;
  cfg.ChnlType = kChnlFile;
  cfg.ChnlPort = "file";
  cfg.FileName = name;
  cfg.FileMode = mode;
  return cfg;
}

TEST(DiskDevice, ReplaysAFileInOneCycleAndNothingAfter) {
  TempFile f;
  const std::string data = Pattern(3000);
  f.Fill(data);
  CDisk::Options o;
  o.startThread = false;
  CDisk disk(f.path, 0, o);
  ASSERT_TRUE(disk.IsInited()) << disk.ErrorText();
  EXPECT_EQ(disk.Cycle(), 3000u);
  EXPECT_EQ(disk.Cycle(), 0u);
  std::string got(3000, '\0');
  std::lock_guard<std::mutex> lk(disk.Shared().lock);
  ASSERT_EQ(disk.Shared().rx.Held(), 3000u);
  disk.Shared().rx.Get(got.data(), 3000);
  EXPECT_EQ(got, data);
}

TEST(DiskDevice, ChannelReceivesTheFileThroughItsThread) {
  TempFile f;
  const std::string data = Pattern(3000);
  f.Fill(data);
  CAtChannel ch(FileConfig(f.path, 0));
  ASSERT_TRUE(ch.IsOpen()) << ch.GetLastDeviceError();
  std::string got, part;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (got.size() < 3000 && std::chrono::steady_clock::now() < end) {
    if (ch.Read(part, 4096) > 0)
      got += part;
    else
      ch.WaitRx(100);
  }
  EXPECT_EQ(got, data);
  int word = 0;
  EXPECT_FALSE(ch.GetDcd(&word));
  EXPECT_EQ(word, 1);  // all six lines on
}

TEST(DiskDevice, RecordsSentBytes) {
  TempFile f;
  CDisk* disk = nullptr;
  OverrideDeviceFactory(kChnlFile, [&](const CChnlConfig& cfg) {
    CDisk::Options o;
    o.startThread = false;
    auto d = std::make_unique<CDisk>(cfg.FileName, cfg.FileMode, o);
    disk = d.get();
    return d;
  });
  {
    CAtChannel ch(FileConfig(f.path, 1));
    ASSERT_TRUE(ch.IsOpen()) << ch.GetLastDeviceError();
    EXPECT_EQ(ch.Write("AT+CGMI\r"), 8);
    EXPECT_EQ(disk->Cycle(), 8u);
    EXPECT_EQ(ch.TxFree(), static_cast<int>(ByteRing::kCapacity));
  }
  OverrideDeviceFactory(kChnlFile, {});
  EXPECT_EQ(f.Contents(), "AT+CGMI\r");
}

TEST(DiskDevice, RefusesBadModeAndMissingFile) {
  struct Case { const char* name; int mode; const char* error; };
  const Case cases[] = {
      {"/tmp", 2, " - Bad file mode"},
      {"/tmp", -1, " - Bad file mode"},
      {"/nonexistent-dir/x.bin", 0, " - Can not open DllFileName"},
      {"/nonexistent-dir/x.bin", 1, " - Can not open DllFileName"},
  };
  for (const Case& c : cases) {
    CAtChannel ch(FileConfig(c.name, c.mode));
    EXPECT_FALSE(ch.IsOpen()) << c.mode;
    EXPECT_EQ(ch.GetLastDeviceError(), c.error) << c.mode;
  }
}

TEST(DiskDevice, RecordingOnAFullDiskKeepsTheBytesQueued) {
  CDisk::Options o;
  o.startThread = false;
  CDisk disk("/dev/full", 1, o);  // every write fails with ENOSPC
  if (!disk.IsInited()) GTEST_SKIP() << "no /dev/full here";
  auto& sh = disk.Shared();
  const std::string sent = Pattern(70000);  // more than one chunk
  {
    std::lock_guard<std::mutex> lk(sh.lock);
    sh.tx.Put(sent.data(), static_cast<uint32_t>(sent.size()));
  }
  EXPECT_EQ(disk.Cycle(), 0u);
  EXPECT_EQ(disk.TxHeld(), sent.size());
  std::lock_guard<std::mutex> lk(sh.lock);
  EXPECT_EQ(sh.threadErrorCode, kErrIo);
  std::string still(sent.size(), '\0');
  sh.tx.Get(still.data(), static_cast<uint32_t>(still.size()));
  EXPECT_TRUE(still == sent);
}

// When the rings cannot be allocated, no device kind throws: each reports
// itself not inited with the allocation failure, and opens nothing.
TEST(DeviceKinds, RingsThatCannotBeAllocatedLeaveTheChannelClosedWithAReason) {
  const std::string file = "/tmp/corrin-no-rings-" + std::to_string(getpid());
  struct Case {
    int type;
    const char* port;
  };
  const Case cases[] = {{kChnlSerial, "/dev/does-not-exist-4711"},
                        {kChnlUsb, "/dev/does-not-exist-4711"},
                        {kChnlFile, "file"},
                        {kChnlCmux, "mux"},
                        {kChnlSpi, "Dual RS232-HS A"}};
  for (int failing : {1, 2}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.type);
      CChnlConfig cfg = FileConfig(file, 1);
      cfg.ChnlType = c.type;
      cfg.ChnlPort = c.port;
      ByteRing::FailNextAllocations(failing);
      CAtChannel ch(cfg);
      ByteRing::FailNextAllocations(0);
      EXPECT_FALSE(ch.IsOpen());
      EXPECT_EQ(ch.GetLastDeviceError(), " - HeapAlloc LowLevelError");
      EXPECT_EQ(ch.Write("AT\r"), -1);
      EXPECT_EQ(ch.RxAvailable(), -1);
    }
  }
  EXPECT_NE(access(file.c_str(), F_OK), 0) << "the file device created its file";
}

TEST(CmuxDevice, HoldsWrittenBytesAndItsLines) {
  // The placeholder's own flag stays clear until SetInited; the channel
  // goes by the base flag, which the constructor sets.
  CCmuxChnl mux;
  EXPECT_TRUE(mux.InitedFlag());
  EXPECT_FALSE(mux.IsInited());
  EXPECT_EQ(mux.SetInited(true), 0);
  EXPECT_TRUE(mux.IsInited());
  EXPECT_EQ(mux.SetInited(false), 0);
  EXPECT_FALSE(mux.IsInited());

  CChnlConfig cfg;
  cfg.ChnlType = kChnlCmux;
  cfg.ChnlPort = "mux";
  CAtChannel ch(cfg);
  ASSERT_TRUE(ch.IsOpen());
  EXPECT_FALSE(ch.IsDeviceInited());
  int rts = 0, dtr = 0;
  ch.GetRts(&rts);
  ch.GetDtr(&dtr);
  EXPECT_EQ(rts + dtr, 2);
  EXPECT_FALSE(ch.SetRts(false));
  ch.GetRts(&rts);
  EXPECT_EQ(rts, 0);

  std::string block(2'000'000, 'x');
  EXPECT_EQ(ch.Write(block), 1'048'575);
  EXPECT_EQ(ch.Write("y"), 0);
  EXPECT_EQ(ch.RxAvailable(), 0);
  std::string speed;
  ch.GetSpeed(speed);
  EXPECT_EQ(speed, "115200");
}

}  // namespace

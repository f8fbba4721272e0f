// The flashing tool is started as an argument vector, in the folder given,
// from an absolute path only; a missing tool reports its error number.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "FlashToolLauncher.h"

namespace {

namespace fs = std::filesystem;

// Waits (bounded, real time: the tool is a real process) for its record.
std::string ReadRecord(const std::string& path) {
  for (int i = 0; i < 500; ++i) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    std::string text = ss.str();
    if (text.find("cwd=") != std::string::npos && text.back() == '\n') return text;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return "<no record>";
}

class FlashTool : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    record = dir.filePath("record.txt").toStdString();
    setenv("VORRAK_STANDIN_RECORD", record.c_str(), 1);
    // The stand-in as the program beside ours, named as the real tool.
    programFolder = dir.filePath("bin").toStdString();
    fs::create_directories(programFolder);
    fs::copy_file(VORRAK_STANDIN, programFolder + "/Vorrak");
  }
  void TearDown() override { unsetenv("VORRAK_STANDIN_RECORD"); }
  QTemporaryDir dir;
  std::string record, programFolder;
};

TEST_F(FlashTool, ArgumentsArriveAsGivenInTheWorkingFolder) {
  CProcessFlashToolLauncher launcher;
  const std::string program = FlashToolProgram("", programFolder);
  EXPECT_EQ(program, programFolder + "/Vorrak");
  // Blanks, quotes and shell signs stay inside their argument.
  const std::vector<std::string> args = {"/tmp/fw dir/it's \"new\";$(id).bin", "/dev/ttyUSB0", "115200"};
  ASSERT_EQ(launcher.Start(program, args, programFolder), 0);
  EXPECT_EQ(ReadRecord(record), args[0] + "\n" + args[1] + "\n" + args[2] + "\ncwd=" +
                                    fs::canonical(programFolder).string() + "\n");
}

TEST_F(FlashTool, SettingWinsAndOnlyAbsoluteExecutablesStart) {
  EXPECT_EQ(FlashToolProgram("/opt/vorrak/Vorrak", programFolder), "/opt/vorrak/Vorrak");
  CProcessFlashToolLauncher launcher;
  const std::string notExecutable = dir.filePath("plain.txt").toStdString();
  std::ofstream(notExecutable) << "x";
  struct Case {
    std::string program;
    int error;
  };
  const Case cases[] = {
      {programFolder + "/Missing", ENOENT},
      {"Vorrak", EINVAL},  // no search of PATH or of the current folder
      {"bin/Vorrak", EINVAL},
      {notExecutable, EACCES},
      {programFolder, EACCES},  // a folder
  };
  for (const Case& c : cases) EXPECT_EQ(launcher.Start(c.program, {"a"}, programFolder), c.error) << c.program;
  EXPECT_FALSE(fs::exists(record));
}

TEST(FlashToolText, NoticeNamesTheErrorNumber) {
  EXPECT_EQ(FlashToolStartError(2),
            "Error in starting Vorrak,\r\r error nbr:2 \r check if Vorrak is present in the same "
            "directory of QLON\r");
}

}  // namespace

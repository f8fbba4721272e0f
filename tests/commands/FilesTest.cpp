// The command files on disk: default files, the one-time copy of the older
// file, hidden and unreadable files, and a save that fails half-way.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CommandFileReader.h"
#include "CommandFileWriter.h"
#include "CommandFiles.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void WriteAll(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

struct Files : ::testing::Test {
  fs::path dir;
  CommandModel model;
  std::vector<std::string> messages;
  void SetUp() override {
    dir = fs::temp_directory_path() / ("commands_files_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path Custom(int f) const { return dir / kCustomFileNames[f]; }
  bool Load(std::array<bool, 3> hidden = {}, bool customOnly = false) {
    LoadSettings s;
    s.folder = dir.string();
    s.hidden = hidden;
    s.customOnly = customOnly;
    messages.clear();
    return LoadCommandFiles(s, model, messages);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> n;
    for (const auto& e : fs::directory_iterator(dir)) n.push_back(e.path().filename().string());
    std::sort(n.begin(), n.end());
    return n;
  }
};

TEST_F(Files, MissingFilesAreCreatedWithTheDefaultLines) {
  ASSERT_TRUE(Load());
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(ReadAll(Custom(0)),
            "<B>File 0 Test 0\r\n\t;<b>AT\r\n\t;<b>AT+CGMM\r\n\t;<b>AT+CGMR\r\n\t;<b>AT+COPS?\r\n");
  EXPECT_EQ(ReadAll(Custom(1)),
            "<B>File 1 Test 0\r\n\t;<b>AT\r\n\t;<b>AT+CGMM\r\n\t;<b>AT+CGMR\r\n\t;<b>AT+COPS?\r\n");
  EXPECT_EQ(ReadAll(Custom(2)),
            "<B>File 2 Test 0\r\n\t;<b>AT\r\n\t;<b>AT+CGMM\r\n\t;<b>AT+CGMR\r\n\t;<b>AT+COPS?\r\n");
  EXPECT_EQ(model.File(2).rootSlots[0].label, "File 2 Test 0");
  EXPECT_EQ(model.File(2).roots[0]->children.size(), 4u);
  EXPECT_TRUE(model.BaseRoots().empty());  // no base file is no error
  EXPECT_EQ(Names(), (std::vector<std::string>{"ATCommands_Custom0.txt", "ATCommands_Custom1.txt",
                                               "ATCommands_Custom2.txt"}));
}

TEST_F(Files, TheOlderFileSeedsFileZeroOnceAndNeverOverwritesIt) {
  WriteAll(dir / kLegacyFileName, "My Commands\r\n\t;ATI\r\n");
  ASSERT_TRUE(Load());
  EXPECT_EQ(ReadAll(Custom(0)), "My Commands\r\n\t;ATI\r\n");
  EXPECT_EQ(ReadAll(Custom(1)).substr(0, 16), "<B>File 1 Test 0");

  WriteAll(Custom(0), "Mine\r\n");
  WriteAll(dir / kLegacyFileName, "Older\r\n");
  ASSERT_TRUE(Load());
  EXPECT_EQ(ReadAll(Custom(0)), "Mine\r\n");
  EXPECT_EQ(model.File(0).rootSlots[0].label, "Mine");
}

TEST_F(Files, CreatingNeverReplacesAFileThatIsThere) {
  WriteAll(Custom(1), "theirs");
  bool exists = false;
  std::string error;
  EXPECT_FALSE(CreateFileNoReplace(Custom(1).string(), "ours", &error, &exists));
  EXPECT_TRUE(exists);
  EXPECT_EQ(ReadAll(Custom(1)), "theirs");
  EXPECT_TRUE(CreateFileNoReplace(Custom(2).string(), "ours", &error, &exists));
  EXPECT_EQ(ReadAll(Custom(2)), "ours");
  EXPECT_EQ(Names().size(), 2u);  // no temporary file left
}

TEST_F(Files, AHiddenFileIsNeitherCreatedReadNorWritten) {
  WriteAll(Custom(2), "Kept\r\n");
  ASSERT_TRUE(Load({false, true, true}));
  EXPECT_FALSE(fs::exists(Custom(1)));
  EXPECT_EQ(model.File(1).state, FileState::Hidden);
  EXPECT_TRUE(model.File(2).roots.empty());
  std::string error;
  EXPECT_FALSE(SaveCustomFile(dir.string(), model, 2, false, &error));
  EXPECT_FALSE(SaveCustomFile(dir.string(), model, 1, true, &error));
  EXPECT_EQ(ReadAll(Custom(2)), "Kept\r\n");
  EXPECT_FALSE(fs::exists(Custom(1)));
}

TEST_F(Files, AFileThatCannotBeReadIsReportedAndNeverOverwritten) {
  fs::create_directories(Custom(1));  // there, but no file to read
  WriteAll(dir / kBaseFileName, "Base\r\n;;AT\r\n");
  EXPECT_FALSE(Load());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("function GetFileSize(...) failed\n", 0), 0u) << messages[0];
  EXPECT_NE(messages[0].find("ATCommands_Custom1.txt"), std::string::npos);
  EXPECT_EQ(model.File(1).state, FileState::ReadFailed);
  // The others still load.
  EXPECT_EQ(model.File(2).state, FileState::Loaded);
  EXPECT_EQ(model.BaseRoots().size(), 1u);
  std::string error;
  EXPECT_FALSE(SaveCustomFile(dir.string(), model, 1, false, &error));
  EXPECT_NE(error.find("left as it is"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_directory(Custom(1)));
}

TEST_F(Files, CustomOnlyLeavesTheBaseFileOut) {
  WriteAll(dir / kBaseFileName, "Base\r\n;Group\r\n;;AT\r\n");
  ASSERT_TRUE(Load({}, true));
  EXPECT_TRUE(model.BaseRoots().empty());
  ASSERT_TRUE(Load({}, false));
  EXPECT_EQ(model.BaseRoots().size(), 1u);
}

TEST_F(Files, ASaveReplacesTheFileWholeAndKeepsItsPermissions) {
  ASSERT_TRUE(Load());
  ::chmod(Custom(0).c_str(), 0640);
  MarkMoveDown(model, *model.File(0).roots[0]->children[0]);
  std::string error;
  ASSERT_TRUE(SaveCustomFile(dir.string(), model, 0, false, &error)) << error;
  EXPECT_EQ(ReadAll(Custom(0)),
            "<B>File 0 Test 0\r\n\t;<b>AT+CGMM\r\n\t;<b>AT\r\n\t;<b>AT+CGMR\r\n\t;<b>AT+COPS?\r\n");
  struct stat st{};
  ASSERT_EQ(::stat(Custom(0).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(Names().size(), 3u);
}

TEST_F(Files, AFailedWriteLeavesTheOldBytes) {
  ASSERT_TRUE(Load());
  const std::string before = ReadAll(Custom(0));
  CommandNode& root = *model.File(0).roots[0];
  for (int i = 0; i < 200; ++i) AppendCommand(root, MakeNewCommand("AT+CMGS=\"+491234567\"", 0));
  // A file-size limit below the new contents makes the write fail half-way,
  // as a full disk would.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 512;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error;
  const bool saved = SaveCustomFile(dir.string(), model, 0, false, &error);
  ::setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_FALSE(saved);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(ReadAll(Custom(0)), before);
  EXPECT_EQ(Names().size(), 3u);  // the half-written file is gone
}

// A FIFO would hang the load in open() and a link to /dev/zero would read
// until memory runs out: neither is read, each is named, neither is written.
TEST_F(Files, OnlyRegularFilesAreReadAndTheOthersAreNeverWritten) {
  ASSERT_EQ(::mkfifo(Custom(2).c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", Custom(1));
  fs::create_symlink("/dev/zero", dir / kBaseFileName);
  EXPECT_FALSE(Load());
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_NE(messages[0].find("ATCommands_Custom1.txt: not a regular file (a character device)"), std::string::npos)
      << messages[0];
  EXPECT_NE(messages[1].find("ATCommands_Custom2.txt: not a regular file (a FIFO)"), std::string::npos)
      << messages[1];
  EXPECT_NE(messages[2].find("ATCommands_Base.txt: not a regular file"), std::string::npos) << messages[2];
  EXPECT_EQ(model.File(0).state, FileState::Loaded);  // the others still load
  EXPECT_EQ(model.File(1).state, FileState::ReadFailed);
  EXPECT_EQ(model.File(2).state, FileState::ReadFailed);
  std::string error;
  EXPECT_FALSE(SaveCustomFile(dir.string(), model, 2, false, &error));
  EXPECT_TRUE(fs::is_fifo(Custom(2)));
  EXPECT_TRUE(fs::is_symlink(Custom(1)));
  // The older file that seeds file 0 likewise: named, and file 0 gets its
  // default lines.
  fs::remove(Custom(0));
  ASSERT_EQ(::mkfifo((dir / kLegacyFileName).c_str(), 0600), 0);
  Load({false, true, true}, true);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("ATCommands_Custom.txt: not a regular file (a FIFO)"), std::string::npos) << messages[0];
  EXPECT_EQ(model.File(0).rootSlots[0].label, "File 0 Test 0");
  // Written through to a FIFO or device target, never: refused before the write.
  EXPECT_FALSE(WriteFileAtomic(Custom(2).string(), "x", &error));
  EXPECT_NE(error.find("a FIFO"), std::string::npos) << error;
}

TEST_F(Files, AFilePastTheSizeLimitIsRefusedWithAMessage) {
  // Sparse: past the limit without using the disk.
  { std::ofstream(Custom(0), std::ios::binary) << "<B>Root\r\n"; }
  fs::resize_file(Custom(0), kMaxCommandFileBytes + 1);
  EXPECT_FALSE(Load());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("ATCommands_Custom0.txt: larger than 64 MiB; it is not read"), std::string::npos)
      << messages[0];
  EXPECT_EQ(model.File(0).state, FileState::ReadFailed);
  EXPECT_EQ(fs::file_size(Custom(0)), kMaxCommandFileBytes + 1);

  // At the limit it is read; one byte past it is not (also when it grows
  // while being read, which the same count catches).
  WriteAll(Custom(1), std::string(100, 'x'));
  std::string bytes, error;
  EXPECT_TRUE(ReadWholeFile(Custom(1).string(), bytes, &error, nullptr, 100));
  EXPECT_EQ(bytes.size(), 100u);
  EXPECT_FALSE(ReadWholeFile(Custom(1).string(), bytes, &error, nullptr, 99));
  EXPECT_NE(error.find("larger than 99 bytes"), std::string::npos) << error;
  EXPECT_TRUE(bytes.empty());
}

// A read-only file is not replaced behind the user's back (the rename would
// do it), also for the superuser, whom open() never refuses.
TEST_F(Files, AReadOnlyFileIsNotReplaced) {
  ASSERT_TRUE(Load());
  const std::string before = ReadAll(Custom(0));
  ::chmod(Custom(0).c_str(), 0444);
  RemoveCommand(*model.File(0).roots[0]->children[0]);
  std::string error;
  EXPECT_FALSE(SaveCustomFile(dir.string(), model, 0, false, &error));
  EXPECT_NE(error.find("ATCommands_Custom0.txt"), std::string::npos) << error;
  EXPECT_TRUE(error.find("read-only") != std::string::npos || error.find("Permission denied") != std::string::npos)
      << error;
  EXPECT_EQ(ReadAll(Custom(0)), before);
  struct stat st{};
  ASSERT_EQ(::stat(Custom(0).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
  EXPECT_EQ(Names().size(), 3u);  // no temporary file left
}

TEST_F(Files, ALinkIsWrittenThroughToItsTargetAndStaysALink) {
  fs::create_directories(dir / "elsewhere");
  const fs::path target = dir / "elsewhere" / "mine.txt";
  WriteAll(target, "<B>Root\r\n\t;ATI\r\n\t;AT+CSQ\r\n");
  fs::create_symlink("elsewhere/mine.txt", Custom(0));  // relative, as users make them
  ASSERT_TRUE(Load());
  RemoveCommand(*model.File(0).roots[0]->children[0]);
  std::string error;
  ASSERT_TRUE(SaveCustomFile(dir.string(), model, 0, false, &error)) << error;
  EXPECT_TRUE(fs::is_symlink(Custom(0)));
  EXPECT_EQ(fs::read_symlink(Custom(0)), "elsewhere/mine.txt");
  EXPECT_EQ(ReadAll(target), "<B>Root\r\n\t;AT+CSQ\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "elsewhere"), fs::directory_iterator{}), 1);
}

TEST_F(Files, NoFolderNoFiles) {
  LoadSettings s;
  EXPECT_FALSE(LoadCommandFiles(s, model, messages));
  std::string error;
  EXPECT_FALSE(SaveCustomFile("", model, 0, false, &error));
}

}  // namespace

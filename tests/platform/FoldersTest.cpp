// Data and temp folders, and the flashing tool's left-overs.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>

#include "DeviceWatcher.h"
#include "Folders.h"

namespace {

void Touch(const QString& path, const QByteArray& text = "x") {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write(text);
}

class Leftovers : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = root.path() + "/QLONtemp";
    ASSERT_TRUE(QDir().mkpath(folder));
    exe = folder + "/" + kFlashLeftoverExe;
    js = folder + "/" + kFlashLeftoverJs;
  }
  QTemporaryDir root;
  QString folder, exe, js;
};

TEST_F(Leftovers, BothFilesAndTheEmptyFolderGo) {
  Touch(exe);
  Touch(js);
  CleanFlashLeftovers(folder);
  EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(Leftovers, AThirdFileKeepsTheFolder) {
  Touch(exe);
  Touch(js);
  Touch(folder + "/notes.txt");
  CleanFlashLeftovers(folder + "/");
  EXPECT_FALSE(QFileInfo::exists(exe));
  EXPECT_FALSE(QFileInfo::exists(js));
  EXPECT_TRUE(QFileInfo::exists(folder + "/notes.txt"));
}

TEST_F(Leftovers, ANamedSymlinkGoesButNotItsTarget) {
  const QString target = root.path() + "/precious.js";
  Touch(target, "keep me");
  ASSERT_TRUE(QFile::link(target, js));
  CleanFlashLeftovers(folder);
  EXPECT_FALSE(QFileInfo(js).isSymLink() || QFileInfo::exists(js));
  QFile f(target);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "keep me");
}

TEST_F(Leftovers, AFolderThatIsASymlinkIsLeftAlone) {
  const QString real = root.path() + "/elsewhere";
  ASSERT_TRUE(QDir().mkpath(real));
  Touch(real + "/" + kFlashLeftoverExe);
  const QString link = root.path() + "/linked";
  ASSERT_TRUE(QFile::link(real, link));
  CleanFlashLeftovers(link);
  EXPECT_TRUE(QFileInfo::exists(real + "/" + kFlashLeftoverExe));
  EXPECT_TRUE(QFileInfo(link).isSymLink());
}

TEST_F(Leftovers, AMissingFolderIsNoError) {
  CleanFlashLeftovers(root.path() + "/nothing-here");
  EXPECT_TRUE(QFileInfo::exists(folder));  // an unrelated folder is not touched
}

TEST(Folders, DataFolderFollowsTheOverrideAndIsCreated) {
  QTemporaryDir root;
  const QString wanted = root.path() + "/data/deep";
  ASSERT_EQ(setenv(kDataFolderEnv, wanted.toLocal8Bit().constData(), 1), 0);
  EXPECT_EQ(DataFolder(), wanted + "/");
  EXPECT_TRUE(EnsureDataFolder());
  EXPECT_TRUE(QFileInfo(wanted).isDir());
  // Made for the user alone (the logs hold the SIM's numbers); a folder
  // that was there keeps its mode.
  const auto userOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                        QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
  EXPECT_EQ(QFileInfo(wanted).permissions(), userOnly);
  EXPECT_EQ(QFileInfo(root.path() + "/data").permissions(), userOnly);
  const QFileDevice::Permissions rootMode = QFileInfo(root.path()).permissions();
  EXPECT_TRUE(MakePrivateFolder(root.path()));
  EXPECT_EQ(QFileInfo(root.path()).permissions(), rootMode);
  QString error;
  QFile(root.path() + "/file").open(QIODevice::WriteOnly);
  EXPECT_FALSE(MakePrivateFolder(root.path() + "/file/below", &error));
  EXPECT_FALSE(error.isEmpty());
  unsetenv(kDataFolderEnv);
  EXPECT_TRUE(DataFolder().endsWith("/Zarel/QLON/DATA/"));
}

TEST(Folders, TempFolderIsPerUserUnlessOverridden) {
  unsetenv(kTempFolderEnv);
  const QString home = QDir::homePath();
  EXPECT_TRUE(TempFolder().endsWith("/Zarel/QLONtemp/"));
  EXPECT_TRUE(TempFolder().startsWith(home) || qEnvironmentVariableIsSet("XDG_CACHE_HOME"));
  ASSERT_EQ(setenv(kTempFolderEnv, "/some/where", 1), 0);
  EXPECT_EQ(TempFolder(), "/some/where/");
  unsetenv(kTempFolderEnv);
}

TEST(DeviceWatcher, NamesTheDeviceFromUdevElseUnknown) {
  struct Case {
    std::map<std::string, std::string> props;
    const char* name;
  };
  const std::vector<Case> cases = {
      {{{"ID_MODEL_FROM_DATABASE", "FT232 Serial (UART) IC"}, {"ID_MODEL", "FT232R_USB_UART"}},
       "FT232 Serial (UART) IC"},
      {{{"ID_MODEL", "Cruzer_Blade"}}, "Cruzer_Blade"},
      {{{"ID_MODEL_FROM_DATABASE", ""}, {"ID_MODEL", "LE910"}}, "LE910"},
      {{{"DEVTYPE", "usb_device"}}, "Unknown"},
      {{}, "Unknown"},
  };
  for (const Case& c : cases) EXPECT_EQ(CDeviceWatcher::DeviceName(c.props), c.name);
}

}  // namespace

// The settings file's value types.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "SettingsStore.h"

namespace {

class SettingsFileStore : public ::testing::Test {
 protected:
  std::string Path() const { return (dir.path() + "/cfg/Zarel/Vantorel.conf").toStdString(); }
  QTemporaryDir dir;
};

TEST_F(SettingsFileStore, OpenFailsUntilCreated) {
  QSettingsStore store(Path());
  EXPECT_FALSE(store.Open());
  ASSERT_TRUE(store.Create());
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(Path())));
  store.Close();
  EXPECT_TRUE(store.Open());
}

TEST_F(SettingsFileStore, ValuesRoundTripThroughTheFile) {
  {
    QSettingsStore store(Path());
    ASSERT_TRUE(store.Create());
    EXPECT_TRUE(store.WriteNumber("Neg", -5));
    EXPECT_TRUE(store.WriteNumber("Big", static_cast<int32_t>(0xFFFFFFFFu)));
    EXPECT_TRUE(store.WriteText("Port", "a, b"));
    EXPECT_TRUE(store.WriteText("Empty", ""));
    EXPECT_TRUE(store.WriteText("At", "@Variant(x)"));
    store.Close();
  }
  QSettingsStore store(Path());
  ASSERT_TRUE(store.Open());
  int32_t n = 0;
  std::string t;
  EXPECT_EQ(store.ReadNumber("Neg", n), ReadStatus::Ok);
  EXPECT_EQ(n, -5);
  EXPECT_EQ(store.ReadNumber("Big", n), ReadStatus::Ok);
  EXPECT_EQ(n, -1);
  EXPECT_EQ(store.ReadText("Port", t), ReadStatus::Ok);
  EXPECT_EQ(t, "a, b");
  EXPECT_EQ(store.ReadText("Empty", t), ReadStatus::Ok);
  EXPECT_EQ(t, "");
  EXPECT_EQ(store.ReadText("At", t), ReadStatus::Ok);
  EXPECT_EQ(t, "@Variant(x)");
  EXPECT_EQ(store.ReadNumber("Nope", n), ReadStatus::Missing);
  EXPECT_TRUE(store.Remove("Port"));
  EXPECT_EQ(store.ReadText("Port", t), ReadStatus::Missing);
}

TEST_F(SettingsFileStore, BadValuesReadAsBadType) {
  QDir().mkpath(QFileInfo(QString::fromStdString(Path())).absolutePath());
  QFile f(QString::fromStdString(Path()));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("[General]\nA=12x\nB=4294967296\nC=-2147483649\nD=x, y\nE=" +
          QByteArray(256, 'e') + "\nF=" + QByteArray(255, 'f') + "\nG=\n");
  f.close();
  QSettingsStore store(Path());
  ASSERT_TRUE(store.Open());
  int32_t n = 0;
  std::string t;
  EXPECT_EQ(store.ReadNumber("A", n), ReadStatus::BadType);
  EXPECT_EQ(store.ReadNumber("B", n), ReadStatus::BadType);
  EXPECT_EQ(store.ReadNumber("C", n), ReadStatus::BadType);
  EXPECT_EQ(store.ReadText("D", t), ReadStatus::BadType);
  EXPECT_EQ(store.ReadText("E", t), ReadStatus::BadType);
  EXPECT_EQ(store.ReadText("F", t), ReadStatus::Ok);
  EXPECT_EQ(store.ReadNumber("G", n), ReadStatus::BadType);
}

TEST_F(SettingsFileStore, WritesAndCreationFailWhenTheFolderIsGone) {
  QSettingsStore store(Path());
  ASSERT_TRUE(store.Create());
  // The folder is replaced by a plain file: nothing can be written there.
  const QString folder = QFileInfo(QString::fromStdString(Path())).absolutePath();
  ASSERT_TRUE(QDir(folder).removeRecursively());
  QFile blocker(folder);
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  EXPECT_FALSE(store.WriteNumber("X", 1));
  EXPECT_FALSE(store.WriteText("Y", "y"));
  store.Close();
  EXPECT_FALSE(store.Open());
  EXPECT_FALSE(store.Create());
}

}  // namespace

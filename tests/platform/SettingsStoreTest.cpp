// The settings file's value types.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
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

// The standard place is found without a QSettings (whose constructor would
// read what is there) and is the one QSettings itself uses.
TEST(SettingsFilePlace, IsTheUsersIniFileOfQSettings) {
  QTemporaryDir config;
  const QByteArray old = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  const std::string ours = QSettingsStore().FileName();
  const QString qt = QSettings(QSettings::IniFormat, QSettings::UserScope, "Zarel", "Vantorel").fileName();
  if (old.isNull())
    qunsetenv("XDG_CONFIG_HOME");
  else
    qputenv("XDG_CONFIG_HOME", old);
  EXPECT_EQ(ours, (config.path() + "/Zarel/Vantorel.ini").toStdString());
  EXPECT_EQ(QString::fromStdString(ours), qt);
}

// QSettings reads every key of a file with a line it cannot read, and drops
// such lines and comments when it writes the file: the store keeps a copy
// first, names the lines, and writes nothing when it cannot keep the copy.
class PassedOverLines : public SettingsFileStore {
 protected:
  void SetUp() override {
    QDir().mkpath(QFileInfo(QString::fromStdString(Path())).absolutePath());
    Write(QString::fromStdString(Path()), kText);
  }
  static void Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  static QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QString Copy(int n = 0) const {
    return QString::fromStdString(Path()) + ".bak" + (n ? "." + QString::number(n) : QString());
  }
  const QByteArray kText = "ComPort=/dev/ttyUSB3\nComSpeed=9600\n# note\n; mine\n";
};

TEST_F(PassedOverLines, AreNamedKeptInACopyAndCostNoValue) {
  QSettingsStore store(Path());
  ASSERT_TRUE(store.Open());
  std::string t;
  ASSERT_EQ(store.ReadText("ComPort", t), ReadStatus::Ok);
  EXPECT_EQ(t, "/dev/ttyUSB3");
  ASSERT_EQ(store.ReadText("ComSpeed", t), ReadStatus::Ok);
  EXPECT_EQ(t, "9600");
  EXPECT_EQ(store.PassedOver(), (std::vector<std::string>{"line 3: \"# note\" (could not be read)",
                                                          "line 4: \"; mine\" (a comment, not kept)"}));
  EXPECT_EQ(store.CopyKept(), Copy().toStdString());
  EXPECT_EQ(Read(Copy()), kText);
  // The read's format error does not make the write look failed.
  EXPECT_TRUE(store.WriteNumber("ComParity", 2));
  EXPECT_TRUE(store.WriteNumber("ComDataBits", 1));
  store.Close();
  const QByteArray now = Read(QString::fromStdString(Path()));
  EXPECT_TRUE(now.contains("ComPort=/dev/ttyUSB3")) << now.constData();
  EXPECT_TRUE(now.contains("ComParity=2"));
  EXPECT_FALSE(now.contains("note"));

  // Nothing left to pass over; the copy is not made again.
  ASSERT_TRUE(store.Open());
  EXPECT_TRUE(store.PassedOver().empty());
  EXPECT_TRUE(store.CopyKept().empty());
  EXPECT_FALSE(QFileInfo::exists(Copy(1)));
}

TEST_F(PassedOverLines, WithoutACopyNothingIsWritten) {
  // Every name a copy could take holds something else.
  for (int n = 0; n < 10; ++n) Write(Copy(n), "other " + QByteArray::number(n));
  QSettingsStore store(Path());
  ASSERT_TRUE(store.Open());
  EXPECT_TRUE(store.CopyKept().empty());
  EXPECT_EQ(store.PassedOver().size(), 2u);
  EXPECT_FALSE(store.WriteText("ComPort", "COM1"));
  EXPECT_FALSE(store.Remove("ComSpeed"));
  store.Close();
  EXPECT_EQ(Read(QString::fromStdString(Path())), kText);
}

// QSettings keeps what it read of a file for the process and does not read
// an unchanged file again, nor report its error again: a later Open (the
// close's) missed the line, and without a copy its write dropped it.
TEST_F(PassedOverLines, AreNamedAgainAtEveryOpenOfTheUnchangedFile) {
  for (int n = 0; n < 10; ++n) Write(Copy(n), "other " + QByteArray::number(n));
  const std::vector<std::string> named = {"line 3: \"# note\" (could not be read)",
                                          "line 4: \"; mine\" (a comment, not kept)"};
  for (int open = 0; open < 3; ++open) {
    QSettingsStore store(Path());
    ASSERT_TRUE(store.Open());
    EXPECT_EQ(store.PassedOver(), named) << "open " << open;
    EXPECT_TRUE(store.NoCopyKept());
    EXPECT_FALSE(store.WriteText("ComPort", "COM1"));
    store.Close();
  }
  EXPECT_EQ(Read(QString::fromStdString(Path())), kText);
}

TEST_F(PassedOverLines, AnEarlierCopyOfTheSameBytesIsUsedAgain) {
  Write(Copy(), "something older");
  Write(Copy(1), kText);
  QSettingsStore store(Path());
  ASSERT_TRUE(store.Open());
  EXPECT_EQ(store.CopyKept(), Copy(1).toStdString());
  EXPECT_EQ(Read(Copy()), "something older");
  EXPECT_FALSE(QFileInfo::exists(Copy(2)));
}

}  // namespace

// The settings file's value types.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <map>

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


// A line whose quote is not closed or that ends in a backslash runs on, for
// QSettings, into the lines after it: the keys there were lost or read into
// another key, with no line named and no copy kept. Each such line is named,
// the others are read as they stand, a key on such a line reads as BadType,
// and the first write leaves out only the lines named.
struct RunOnCase {
  const char* label;
  QByteArray text;
  std::vector<std::string> named;
  std::map<std::string, std::string> read;  // "" : BadType
  friend void PrintTo(const RunOnCase& c, std::ostream* os) { *os << c.label; }
};

class LinesThatRunOn : public PassedOverLines, public ::testing::WithParamInterface<RunOnCase> {
 protected:
  void SetUp() override {
    QDir().mkpath(QFileInfo(QString::fromStdString(Path())).absolutePath());
    Write(QString::fromStdString(Path()), GetParam().text);
  }
};

TEST_P(LinesThatRunOn, AreNamedAndTheOtherLinesReadAsTheyStand) {
  const RunOnCase& c = GetParam();
  QSettingsStore store(Path());
  ASSERT_TRUE(store.Open());
  EXPECT_EQ(store.PassedOver(), c.named);
  for (const auto& [name, value] : c.read) {
    std::string t;
    if (value.empty()) {
      EXPECT_EQ(store.ReadText(name, t), ReadStatus::BadType) << name << " read \"" << t << "\"";
      continue;
    }
    ASSERT_EQ(store.ReadText(name, t), ReadStatus::Ok) << name;
    EXPECT_EQ(t, value) << name;
  }
  if (c.named.empty()) return;
  EXPECT_EQ(store.CopyKept(), Copy().toStdString());
  EXPECT_EQ(Read(Copy()), c.text);
  ASSERT_TRUE(store.WriteText("ComSpeed", "9600"));
  store.Close();

  // What was read is what the file holds now, under its own names only.
  QSettings after(QString::fromStdString(Path()), QSettings::IniFormat);
  QStringList expected = {"ComSpeed"};
  for (const auto& [name, value] : c.read) {
    if (value.empty()) continue;
    expected << QString::fromStdString(name);
    EXPECT_EQ(after.value(QString::fromStdString(name)).toString().toStdString(), value) << name;
  }
  QStringList keys = after.allKeys();
  keys.sort();
  expected.sort();
  EXPECT_EQ(keys, expected) << Read(QString::fromStdString(Path())).constData();
  EXPECT_EQ(after.status(), QSettings::NoError);
  // The lines were read on their own from a file that is gone again.
  const QFileInfo file(QString::fromStdString(Path()));
  EXPECT_EQ(QDir(file.absolutePath()).entryList(QDir::Files | QDir::Hidden),
            QStringList({file.fileName(), file.fileName() + ".bak"}));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LinesThatRunOn,
    ::testing::Values(
        RunOnCase{"NoteWithOneQuote", "# port of the \"blue board\nComPort=COM7\nTimerSeq=9\n",
                  {"line 1: \"# port of the \"blue board\" (could not be read: a quote is not closed)"},
                  {{"ComPort", "COM7"}, {"TimerSeq", "9"}}},
        RunOnCase{"NoteEndingInABackslash", "ComSpeed=300\n# old port: C:\\\nComPort=COM7\nTimerSeq=9\n",
                  {"line 2: \"# old port: C:\\\" (could not be read: it ends in a backslash)"},
                  {{"ComPort", "COM7"}, {"TimerSeq", "9"}}},
        RunOnCase{"QuoteClosedByAValueFurtherOn",
                  "# the \"blue board\nComPort=COM7\nCGDCONT_ip_apn=\"web\"\nTimerSeq=9\n",
                  {"line 1: \"# the \"blue board\" (could not be read: a quote is not closed)"},
                  {{"ComPort", "COM7"}, {"CGDCONT_ip_apn", "web"}, {"TimerSeq", "9"}}},
        RunOnCase{"KeyLineEndingInABackslash", "ComPort=COM7\\\nTimerSeq=9\n",
                  {"line 1: \"ComPort=COM7\\\" (could not be read: it ends in a backslash)"},
                  {{"ComPort", ""}, {"TimerSeq", "9"}}},
        RunOnCase{"ValueWithAnOddQuote", "MyPhoneNbr=\"+33 6\nComPort=COM7\n",
                  {"line 1: \"MyPhoneNbr=\"+33 6\" (could not be read: a quote is not closed)"},
                  {{"MyPhoneNbr", ""}, {"ComPort", "COM7"}}},
        RunOnCase{"OddQuoteOnTheLastLine", "ComPort=COM7\nMyPhoneNbr=\"+33 6",
                  {"line 2: \"MyPhoneNbr=\"+33 6\" (could not be read: a quote is not closed)"},
                  {{"MyPhoneNbr", ""}, {"ComPort", "COM7"}}},
        RunOnCase{"CrLfLines", "ComPort=COM7\r\n# C:\\\r\nTimerSeq=9\r\n",
                  {"line 2: \"# C:\\\" (could not be read: it ends in a backslash)"},
                  {{"ComPort", "COM7"}, {"TimerSeq", "9"}}},
        RunOnCase{"SectionLineRunningOn", "ComSpeed=300\n[General\\\nComPort=COM7\n[General]\nTimerSeq=9\n",
                  {"line 2: \"[General\\\" (could not be read: it ends in a backslash)",
                   "line 3: \"ComPort=COM7\" (could not be read: its section line could not be read)"},
                  {{"ComPort", ""}, {"TimerSeq", "9"}}},
        // Comments are never read on: what they hold costs nothing.
        RunOnCase{"CommentsHoldingAQuoteOrABackslash",
                  "; the \"blue board\nComPort=COM7\n; C:\\\nTimerSeq=9\n",
                  {"line 1: \"; the \"blue board\" (a comment, not kept)", "line 3: \"; C:\\\" (a comment, not kept)"},
                  {{"ComPort", "COM7"}, {"TimerSeq", "9"}}},
        // An unquoted ';' ends the value; the rest of the line is a comment.
        RunOnCase{"CommentAfterAValue", "UsbModemRules=1bc7:1201:00:A;1bc7:1201:02:B\nComPort=COM7\n",
                  {"line 1: \"UsbModemRules=1bc7:1201:00:A;1bc7:1201:02:B\" (the comment from \";\" on is not kept)"},
                  {{"UsbModemRules", "1bc7:1201:00:A"}, {"ComPort", "COM7"}}},
        RunOnCase{"QuotedAndEscapedValuesStayAsTheyAre",
                  "ComPort=\"/dev/a;b\"\nFlashToolPath=C:\\\\tools\\\\\nTimerSeq=9\n", {},
                  {{"ComPort", "/dev/a;b"}, {"FlashToolPath", "C:\\tools\\"}, {"TimerSeq", "9"}}}),
    [](const ::testing::TestParamInfo<RunOnCase>& info) { return std::string(info.param.label); });

// Without a copy nothing is written, but what could be read is read.
TEST_F(PassedOverLines, ALineThatRunsOnWithoutACopyWritesNothing) {
  const QByteArray text = "# port of the \"blue board\nComPort=COM7\n";
  Write(QString::fromStdString(Path()), text);
  for (int n = 0; n < 10; ++n) Write(Copy(n), "other " + QByteArray::number(n));
  QSettingsStore store(Path());
  ASSERT_TRUE(store.Open());
  std::string t;
  ASSERT_EQ(store.ReadText("ComPort", t), ReadStatus::Ok);
  EXPECT_EQ(t, "COM7");
  EXPECT_TRUE(store.NoCopyKept());
  EXPECT_FALSE(store.WriteText("TimerSeq", "9"));
  store.Close();
  EXPECT_EQ(Read(QString::fromStdString(Path())), text);
}

}  // namespace

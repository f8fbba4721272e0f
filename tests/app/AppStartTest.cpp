// The program's own start-up (CQuillonApp::InitInstance, as main runs it)
// over a settings path that is not a regular file. Each start runs in a child
// process of this binary with its own config folder, so a start that hangs
// ends in a failed test after a bounded wait, not in a test run that never
// ends.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <string>
#include <vector>

#include "QuillonApp.h"
#include "QuillonDlg.h"

namespace {

const char kChildFlag[] = "--start-the-program";
std::string g_self;

// In the child: the program as main starts it. Every message box is
// written to stdout ("box: " and its text, line ends as "\n") and
// answered; once the main window shows with no box over it, it gets the
// window system's close request.
int RunProgram(int argc, char** argv) {
  CQuillonApp app(argc, argv);
  bool closing = false;
  QTimer driver;
  QObject::connect(&driver, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      std::printf("box: %s\n", box->text().replace('\n', "\\n").toStdString().c_str());
      std::fflush(stdout);
      box->done(QMessageBox::Ok);
      return;
    }
    if (closing) return;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dlg = qobject_cast<CQuillonDlg*>(w);
      if (!dlg || !dlg->isVisible() || !dlg->windowHandle()) continue;
      std::printf("shown\n");
      std::fflush(stdout);
      closing = true;
      // Not from inside the timer: a timer does not fire again while its
      // slot runs, and the close's own boxes need it.
      QTimer::singleShot(0, dlg, [dlg] { dlg->windowHandle()->close(); });
      return;
    }
  });
  driver.start(10);
  const int rc = app.InitInstance();
  std::printf("ended\n");
  std::fflush(stdout);
  return rc;
}

struct StartCase {
  const char* name;
  // Puts something that is not a regular file at path.
  bool (*make)(const QString& path, const QString& folder);
  bool fifo;  // what must still be there afterwards
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

bool MakeFifo(const QString& path, const QString&) { return ::mkfifo(QFile::encodeName(path), 0600) == 0; }
bool MakeFolder(const QString& path, const QString&) { return QDir().mkpath(path); }
bool MakeLinkToFifo(const QString& path, const QString& folder) {
  return MakeFifo(folder + "/elsewhere.fifo", folder) && QFile::link(folder + "/elsewhere.fifo", path);
}
bool MakeLinkToDevice(const QString& path, const QString&) { return QFile::link("/dev/null", path); }

class AppStart : public ::testing::TestWithParam<StartCase> {};

// A settings file that is a FIFO hung the start for good: the first look,
// which only asked QSettings for the file's name, waited in open() for a
// writer, and no window ever showed. Whatever is at the path, the start goes
// on with the message a folder there gets, the window shows and closes, and
// nothing is written there or beside it.
TEST_P(AppStart, ASettingsPathThatIsNotARegularFileGetsTheMessageAndIsNeverWritten) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const QString config = tmp.path() + "/config";
  const QString path = config + "/Zarel/Vantorel.ini";
  ASSERT_TRUE(QDir().mkpath(config + "/Zarel"));
  ASSERT_TRUE(GetParam().make(path, tmp.path()));

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("HOME", tmp.path());
  env.insert("XDG_CONFIG_HOME", config);
  env.insert("XDG_DATA_HOME", tmp.path() + "/data");
  env.insert("XDG_CACHE_HOME", tmp.path() + "/cache");
  env.insert("QUILLON_DATA_DIR", tmp.path() + "/DATA/");
  env.remove("DBUS_SESSION_BUS_ADDRESS");  // no keyring probe
  QProcess child;
  child.setProcessEnvironment(env);
  child.start(QString::fromStdString(g_self), {kChildFlag});
  ASSERT_TRUE(child.waitForStarted(10000));
  const bool ended = child.waitForFinished(20000);
  if (!ended) {
    child.kill();
    child.waitForFinished(5000);
  }
  const QString out = QString::fromUtf8(child.readAllStandardOutput());
  ASSERT_TRUE(ended) << "the start did not end within 20 s; it said:\n" << out.toStdString();
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();

  const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
  EXPECT_TRUE(lines.contains("shown")) << out.toStdString();
  EXPECT_TRUE(lines.contains("ended")) << out.toStdString();
  // The messages a folder at that place gets: the load's and the close's,
  // each once.
  EXPECT_EQ(lines.count("box: failed to create port registry"), 1) << out.toStdString();
  EXPECT_EQ(lines.count("box: failed to open the registry"), 1) << out.toStdString();

  // Left as it was: nothing written there, no copy beside it.
  const QFileInfo after(path);
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(path), &st), 0);
  if (GetParam().fifo) {
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
  }
  EXPECT_FALSE(S_ISREG(st.st_mode));
  EXPECT_EQ(QDir(config + "/Zarel").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
            QStringList{"Vantorel.ini"});
}

INSTANTIATE_TEST_SUITE_P(Paths, AppStart,
                         ::testing::Values(StartCase{"Fifo", MakeFifo, true},
                                           StartCase{"Folder", MakeFolder, false},
                                           StartCase{"LinkToFifo", MakeLinkToFifo, true},
                                           StartCase{"LinkToDevice", MakeLinkToDevice, false}),
                         [](const ::testing::TestParamInfo<StartCase>& info) { return info.param.name; });

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == kChildFlag) return RunProgram(argc, argv);
  g_self = QFileInfo("/proc/self/exe").symLinkTarget().toStdString();
  QCoreApplication app(argc, argv);  // for QProcess
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

// Module text that looks like rich text, against the real main dialog, the
// terminal and the network analyzer over the simulated module: every window
// shows it as it is, and no window opens the file an <img src=...> names.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>
#include <QToolTip>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "CustomDlg.h"
#include "EventLoopWait.h"
#include "MainDlgFixture.h"
#include "TransparentControls.h"
#include "ZarelNetworkAnalyzer.h"

namespace {

// Counts the opens of a named pipe for reading. Each open is let through at
// once (the pipe is closed again: the reader sees an empty file), so that a
// window that opens it fails the test instead of hanging it.
class PipeOpenCounter {
 public:
  explicit PipeOpenCounter(std::string path) : m_path(std::move(path)) {
    m_thread = std::thread([this] {
      for (;;) {
        const int fd = ::open(m_path.c_str(), O_WRONLY);  // waits for a reader
        if (m_stopping.load()) {
          if (fd >= 0) ::close(fd);
          return;
        }
        ++m_opens;
        if (fd >= 0) ::close(fd);
      }
    });
  }
  ~PipeOpenCounter() {
    m_stopping = true;
    const int fd = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK);  // lets the writer's open return
    m_thread.join();
    if (fd >= 0) ::close(fd);
  }
  int Opens() const { return m_opens.load(); }

 private:
  std::string m_path;
  std::atomic<bool> m_stopping{false};
  std::atomic<int> m_opens{0};
  std::thread m_thread;
};

class PlainTextE2E : public MainDlgFixture {};

TEST_F(PlainTextE2E, RichLookingModuleTextIsShownAsItIsAndOpensNoFile) {
  // The path goes into the module's firmware answer, whose release ends at
  // "-P": a random folder name after a '-' ("...-Pq3xZa") or a TMPDIR
  // could cut it short. Here only letters follow a fixed "_".
  QTemporaryDir pipeDir(QStringLiteral("/tmp/quillon_hostile_XXXXXX"));
  ASSERT_TRUE(pipeDir.isValid());
  const std::string pipe = (pipeDir.path() + "/picture").toStdString();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  PipeOpenCounter counter(pipe);

  // The hostile-text module, its picture path being our pipe.
  QFile file(QString::fromStdString(modemsim::ScenarioFolder() + "/hostile-text.txt"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  std::string withPipe = file.readAll().toStdString();
  for (size_t at; (at = withPipe.find("/tmp/modemsim-hostile")) != std::string::npos;)
    withPipe.replace(at, 21, pipe);
  modemsim::Scenario scenario = modemsim::Scenario::Default();
  std::string error;
  ASSERT_TRUE(scenario.Parse(withPipe, &error)) << error;
  ASSERT_NO_FATAL_FAILURE(StartModule(std::move(scenario)));
  RecordingTerminalPrompt termPrompt;
  services.terminalPrompt = &termPrompt;
  MakeDialog();
  dlg->show();

  dlg->m_btnConnect->click();
  ASSERT_TRUE(dlg->m_bConnected.load());
  const QString hostile = QStringLiteral("<img src=%1><b>X</b>").arg(QString::fromStdString(pipe));
  for (CTransparentCStatic* value :
       {dlg->m_staticModel, dlg->m_staticManufacturer, dlg->m_staticImei, dlg->m_staticFwRelease})
    EXPECT_TRUE(value->text().startsWith(hostile)) << value->text().toStdString();

  // The analyzer reads the operator name with +COPS?.
  dlg->OnAtTerminal();
  CCustomDlg* term = dlg->m_pCustomDlg;
  ASSERT_NE(term, nullptr);
  term->findChild<QAction*>(QStringLiteral("actionNetworkAnalyzer"))->trigger();
  CZarelNetworkAnalyzer* analyzer = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* a = qobject_cast<CZarelNetworkAnalyzer*>(w)) analyzer = a;
  ASSERT_NE(analyzer, nullptr);
  analyzer->show();
  ASSERT_TRUE(Until([&] { return analyzer->FirstRefreshDone(); }, 15000));

  // Every window drawn, and every tooltip shown, as the user would see them.
  int shownHostile = 0;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible()) continue;
    top->grab();
    for (QWidget* w : top->findChildren<QWidget*>()) {
      if (auto* label = qobject_cast<QLabel*>(w); label && label->text().contains(QStringLiteral("<img"))) {
        ++shownHostile;
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
      }
      const QString tip = w->toolTip();
      if (tip.isEmpty()) continue;
      EXPECT_FALSE(tip.contains(QStringLiteral("<img"))) << tip.toStdString();
      QToolTip::showText(w->mapToGlobal(QPoint(1, 1)), tip, w);
      QCoreApplication::processEvents();
      QToolTip::hideText();
    }
  }
  EXPECT_GE(shownHostile, 5);  // the four identity values and the analyzer's network name
  EXPECT_EQ(counter.Opens(), 0);
  analyzer->close();
}

}  // namespace

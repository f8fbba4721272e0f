// Shows the terminal's tool windows over the simulated module and saves the
// whole screen at each stage (run under an X server with a window manager):
//   tools_screenshot <folder>
// band.png: Band Selection over the terminal; progress.png: a transfer under
// way; reflash.png: the Reflash Module window; *-large-font.png and
// reflash-long.png: the windows at a large font, with a long port name.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <filesystem>
#include <fstream>

#include "CustomDlg.h"
#include "FakeSession.h"
#include "ModemSim.h"
#include "ReflashDlg.h"
#include "SimChannel.h"
#include "TerminalFakes.h"
#include "TerminalTools.h"

namespace {

struct Ui : ITerminalToolsUi {
  std::string OpenFile(const std::string&, const std::string&, const std::string&) override { return file; }
  bool ChooseReflash(const ReflashPorts&, const std::string&, std::string&, std::string&) override { return false; }
  std::string file;
};

struct Sink : IEchoSink {
  CCustomDlg* dlg = nullptr;
  void ShowReceivedData(std::string_view b) override { dlg->ShowReceivedData(b); }
};

void Shot(const QString& folder, const char* name) {
  QApplication::processEvents();
  QGuiApplication::primaryScreen()->grabWindow(0).save(folder + "/" + name);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  QDir().mkpath(folder);
  modemsim::ModemSim sim;
  if (!sim.Start()) return 1;
  auto channel = OpenSimChannel(sim.SlavePath());
  FakeHost host;
  host.channel = channel;
  host.connected = true;
  host.dataFolder = "/tmp/tools_screenshot";
  CCustomDlg dlg(host);
  dlg.SetExecuteEnabled(true);
  dlg.SetConnectBarState(false, true);
  Sink sink;
  sink.dlg = &dlg;
  FakeSession session;
  session.channel = channel;
  session.connected = true;
  session.terminal = &sink;
  session.identity.model = "DQ604";
  Ui ui;
  ui.file = "/tmp/tools_screenshot/big transfer file with a long name for the window.bin";
  std::filesystem::create_directories("/tmp/tools_screenshot");
  std::ofstream(ui.file, std::ios::binary) << std::string(64 * 1024, 'x');
  CTerminalTools::Services s;
  s.ui = &ui;
  CTerminalTools tools(dlg, session, s);
  dlg.move(40, 40);
  dlg.show();

  QTimer::singleShot(700, [&] {
    tools.OnBandSelection();
    QTimer::singleShot(700, [&] {
      Shot(folder, "band.png");
      if (CBandSelection* b = tools.BandSelection()) b->close();
      QTimer::singleShot(300, [&] {
        QTimer::singleShot(800, [&] {
          Shot(folder, "progress.png");
          if (CProgDlg* p = tools.ProgressWindow()) p->CancelButton()->click();
        });
        tools.OnTransferData();  // runs the progress window until the cancel
        auto* r = new CReflashDlg(&dlg, {"/dev/ttyACM0", "/dev/ttyS0", "/dev/ttyUSB0", "USB"}, 2, "115200");
        r->setAttribute(Qt::WA_DeleteOnClose);
        r->show();
        QTimer::singleShot(700, [&, r] {
          Shot(folder, "reflash.png");
          r->close();
          QFont big = QApplication::font();
          big.setPointSize(big.pointSize() + 4);
          QApplication::setFont(big);
          auto* r2 = new CReflashDlg(&dlg, {"/dev/serial/by-id/usb-Zarel_LTE_Modem_0123456789-if03-port0"}, 0, "57600");
          r2->show();
          QTimer::singleShot(700, [&, r2] {
            Shot(folder, "reflash-long.png");
            delete r2;
            channel->Write("\r");  // ends the line the transferred bytes left in the module
            QApplication::processEvents();
            tools.OnBandSelection();
            QTimer::singleShot(700, [&] {
              Shot(folder, "band-large-font.png");
              if (CBandSelection* b = tools.BandSelection()) b->close();
              QTimer::singleShot(800, [&] {
                Shot(folder, "progress-large-font.png");
                if (CProgDlg* p = tools.ProgressWindow()) p->CancelButton()->click();
              });
              tools.OnTransferData();
              app.quit();
            });
          });
        });
      });
    });
  });
  const int rc = app.exec();
  session.shown.clear();
  return rc;
}

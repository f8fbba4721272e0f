// Renders the terminal during a sequence and a loop, each also with the
// tree's menu open, into PNGs of the whole screen (run it under Xvfb with a
// window manager: tests/app/run_under_x11.sh):
//   terminal_sequence_shot DIR   ->  DIR/sequence.png, sequence_menu.png,
//                                    loop.png, loop_menu.png, stopped.png
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "CommandFiles.h"
#include "CustomDlg.h"
#include "TerminalFakes.h"
#include "TreeCtrlX.h"
#include "TreeMenuState.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  QDir().mkpath(out);
  const fs::path data = fs::temp_directory_path() / "terminal_sequence_shot";
  fs::remove_all(data);
  fs::create_directories(data);
  std::ofstream(data / kCustomFileNames[0], std::ios::binary)
      << "<B>Status [500ms]\r\n\t;AT+CSQ\r\n\t;AT+CREG?\r\n\t;# operator next\r\n\t;AT+COPS? [1500ms]\r\n"
      << "Identity\r\n\t;AT+CGMI\r\n\t;AT+CGMM\r\n";

  FakeClock clock;
  SharedTestChannel ch(&clock);
  FakeHost host;
  host.channel = ch.channel;
  host.connected = true;
  host.showAlways = true;
  host.timeIn = true;
  host.timeOut = true;
  host.timerSeq = 1;
  host.dataFolder = data.string();
  ch.dev().SetLineWord(kLineCts | kLineDsr | kLineDtr | kLineRts);
  CCustomDlg dlg(host, nullptr, &clock);
  dlg.SetExecuteEnabled(true);
  dlg.SetConnectBarState(false, true);
  dlg.SetStatusPaneText(CCustomDlg::kPanePort, "/dev/ttyUSB2");
  dlg.SetStatusPaneText(CCustomDlg::kPaneSpeed, "115200");
  dlg.move(40, 40);
  dlg.show();

  // The module's side: every command sent gets an echo and an answer.
  QTimer module;
  QObject::connect(&module, &QTimer::timeout, [&] {
    const std::string sent = ch.dev().TakeSent();
    if (sent.empty()) return;
    const std::string answer = sent + "\r\nOK\r\n";
    dlg.ShowReceivedData(answer.data(), static_cast<int>(answer.size()));
  });
  module.start(20);

  CTreeCtrlX* tree = dlg.CommandTree();
  QTreeWidgetItem* status = tree->topLevelItem(0);
  status->setExpanded(true);
  const QRect r = tree->visualItemRect(status);
  const QPoint onLabel(r.left() + 8, r.center().y());

  auto shoot = [&](const char* name) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QString file = out + "/" + QLatin1String(name);
    screen->grabWindow(0).copy(0, 0, dlg.frameGeometry().right() + 260, dlg.frameGeometry().bottom() + 40).save(file);
    std::printf("%s\n", file.toLocal8Bit().constData());
  };
  // The tree's own menu, as a right-click opens it; shot, then closed.
  auto menuShot = [&](const char* name) {
    QTimer::singleShot(400, [&, name] {
      shoot(name);
      if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    });
    QContextMenuEvent e(QContextMenuEvent::Mouse, onLabel, tree->viewport()->mapToGlobal(onLabel));
    QCoreApplication::sendEvent(tree->viewport(), &e);
  };

  QTimer::singleShot(500, [&] {
    tree->setCurrentItem(status);
    if (!tree->PrepareMenu(onLabel)) std::printf("no item under the point\n");
    tree->RunMenuCommand(kCmdStartSequencing2);  // "2 items": Status and Identity
  });
  QTimer::singleShot(1400, [&] { shoot("sequence.png"); });
  QTimer::singleShot(1600, [&] { menuShot("sequence_menu.png"); });
  QTimer::singleShot(2600, [&] {
    dlg.StopSequence();
    tree->setCurrentItem(status);
    dlg.StartLooping(1);
  });
  QTimer::singleShot(3800, [&] { shoot("loop.png"); });
  QTimer::singleShot(4000, [&] { menuShot("loop_menu.png"); });
  QTimer::singleShot(5200, [&] { dlg.StopLooping(); });
  QTimer::singleShot(5600, [&] {
    shoot("stopped.png");
    app.quit();
  });
  return app.exec();
}

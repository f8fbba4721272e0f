// Renders the terminal with some traffic into a PNG (run under Xvfb or
// offscreen): terminal_screenshot out.png [hex.png] [--size=WxH] [--binary=N]
// --binary=N ends the traffic with N bytes of binary data without a line end.
#include <QApplication>
#include <QPixmap>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>
#include <string>
#include <vector>

#include "CustomDlg.h"
#include "MMStatusBar.h"
#include "ScrollEdit.h"
#include "TerminalFakes.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QSize size;
  int binary = 0;
  std::vector<const char*> files;
  for (int i = 1; i < argc; ++i) {
    int w = 0, h = 0;
    if (std::sscanf(argv[i], "--binary=%d", &binary) == 1) continue;
    if (std::sscanf(argv[i], "--size=%dx%d", &w, &h) == 2)
      size = QSize(w, h);
    else
      files.push_back(argv[i]);
  }
  FakeClock clock;
  SharedTestChannel ch(&clock);
  FakeHost host;
  host.channel = ch.channel;
  host.connected = true;
  host.showAlways = true;
  host.hexView = true;
  host.timeIn = true;
  host.timeOut = true;
  host.dataFolder = "/tmp/terminal_screenshot";
  ch.dev().SetLineWord(kLineCts | kLineDsr | kLineDtr | kLineRts);
  CCustomDlg dlg(host, nullptr, &clock);
  dlg.SetExecuteEnabled(true);
  dlg.SetConnectBarState(false, true);
  dlg.SetStatusPaneText(CCustomDlg::kPanePort, "/dev/ttyUSB2");
  dlg.SetStatusPaneText(CCustomDlg::kPaneSpeed, "115200");
  if (size.isValid()) dlg.resize(size);
  dlg.show();
  auto send = [&](const char* cmd, const std::string& answer) {
    dlg.CommandEdit()->SetBytes(cmd);
    dlg.OnExecute();
    dlg.ShowReceivedData(answer.data(), static_cast<int>(answer.size()));
  };
  send("AT+CGMI", "AT+CGMI\r\r\nZarel\r\n\r\nOK\r\n");
  send("AT+CSQ", "AT+CSQ\r\r\n+CSQ: 18,99\r\n\r\nOK\r\n");
  send("AT+CREG?", "AT+CREG?\r\r\n+CREG: 0,1\r\n\r\nOK\r\n");
  if (binary > 0) {
    std::string data;
    unsigned seed = 7;
    for (int i = 0; i < binary; ++i) {
      seed = seed * 1103515245u + 12345u;
      const char c = static_cast<char>(seed >> 16);
      data += (c == '\r' || c == '\n') ? 'x' : c;
    }
    data += "\r\nOK\r\n";
    dlg.ShowReceivedData(data.data(), static_cast<int>(data.size()));
  }
  dlg.CommandEdit()->SetBytes("AT+COPS?");
  QTimer::singleShot(500, [&] {
    dlg.grab().save(QString::fromLocal8Bit(!files.empty() ? files[0] : "terminal.png"));
    if (files.size() > 1) {  // the Hex tab too
      dlg.findChild<QTabWidget*>("m_wndTabs")->setCurrentIndex(1);
      dlg.grab().save(QString::fromLocal8Bit(files[1]));
    }
    app.quit();
  });
  return app.exec();
}

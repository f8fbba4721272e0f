// Draws the Settings window's two pages into PNGs, to look at the layout at
// the desktop's font: quillon_settings_shot port.png pin.png
// Under an X server (run_under_x11.sh) each picture is the screen, with the
// window manager's frames; elsewhere the window alone.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

#include "AppTestSupport.h"
#include "ShotSupport.h"
#include "CSettingsDlg.h"
#include "FeatureHost.h"
#include "QuillonDlg.h"
#include "settings/FakeFtdiEnum.h"

namespace {
// A USB serial adapter in a fake sysfs, so the page shows a port description.
QString FakePorts(const QString& root) {
  const QString usb = root + "/sys/devices/pci0000:00/usb1/1-1";
  const QString intf = usb + "/1-1:1.0";
  const QString tty = intf + "/ttyUSB0/tty/ttyUSB0";
  QDir().mkpath(tty);
  QDir().mkpath(root + "/sys/class/tty");
  auto write = [](const QString& path, const char* text) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(text);
  };
  write(usb + "/manufacturer", "FTDI\n");
  write(usb + "/product", "FT232R USB UART\n");
  write(usb + "/idVendor", "0403\n");
  write(usb + "/idProduct", "6001\n");
  write(intf + "/bInterfaceNumber", "00\n");
  QFile::link(intf + "/ttyUSB0", tty + "/device");
  QFile::link(tty, root + "/sys/class/tty/ttyUSB0");
  return root;
}
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: quillon_settings_shot port.png pin.png\n");
    return 2;
  }
  FakeFtdiEnum ftdi;
  ShotMainDlg shot(std::string("/dev/ttyUSB0"));
  CQuillonDlg& dlg = *shot.dlg;
  dlg.m_featureHost->portRoot = FakePorts(shot.tmp.path() + "/root");
  dlg.m_featureHost->ftdi = &ftdi;
  dlg.OnConnectionProperties();
  CSettingsDlg* s = dlg.m_featureHost->SettingsDlg();
  if (!s) return 1;
  std::printf("Settings window %dx%d\n", s->width(), s->height());
  if (!Shot(s).save(QString::fromLocal8Bit(argv[1]))) return 1;
  s->m_wndTabs->setCurrentIndex(1);
  return Shot(s).save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}

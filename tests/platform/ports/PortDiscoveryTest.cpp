#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "PortDiscovery.h"

namespace {

// A fake sysfs tree laid out like the kernel's: class entries are symlinks
// into /sys/devices, "device" and "driver" are symlinks too.
class FakeSysfs {
 public:
  FakeSysfs() { EXPECT_TRUE(m_dir.isValid()); }

  QString Root() const { return m_dir.path(); }

  void File(const QString& rel, const QByteArray& content) {
    const QString path = Root() + "/" + rel;
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content + "\n");
  }
  void Dir(const QString& rel) { QDir().mkpath(Root() + "/" + rel); }
  // A symlink at rel pointing to target (relative to the root).
  void Link(const QString& rel, const QString& target) {
    const QString path = Root() + "/" + rel;
    QDir().mkpath(QFileInfo(path).path());
    if (QFileInfo(path).isSymLink()) return;  // shared parent, linked already
    ASSERT_TRUE(QFile::link(Root() + "/" + target, path)) << rel.toStdString();
  }
  void Driver(const QString& deviceRel, const QString& name) {
    Dir("sys/bus/drivers/" + name);
    Link(deviceRel + "/driver", "sys/bus/drivers/" + name);
  }

  // A USB device with one interface; returns the interface's folder.
  QString UsbDevice(const QString& bus, const char* vid, const char* pid, const char* maker,
                    const char* product, int iface, const char* ifaceText = nullptr) {
    const QString dev = "sys/devices/pci0000:00/0000:00:14.0/usb1/" + bus;
    File(dev + "/idVendor", vid);
    File(dev + "/idProduct", pid);
    if (maker) File(dev + "/manufacturer", maker);
    if (product) File(dev + "/product", product);
    const QString intf = dev + "/" + bus + ":1." + QString::number(iface);
    File(intf + "/bInterfaceNumber", QByteArray::number(iface, 16).rightJustified(2, '0'));
    if (ifaceText) File(intf + "/interface", ifaceText);
    return intf;
  }

  // A usb-serial tty (ttyUSBn): interface/ttyUSBn/tty/ttyUSBn.
  void UsbSerialTty(const QString& intf, const QString& name, const QString& driver) {
    const QString port = intf + "/" + name;
    Dir(port + "/tty/" + name);
    Driver(port, driver);
    Link(port + "/tty/" + name + "/device", port);
    Link("sys/class/tty/" + name, port + "/tty/" + name);
  }
  // A cdc-acm tty (ttyACMn): interface/tty/ttyACMn, device is the interface.
  void AcmTty(const QString& intf, const QString& name) {
    Dir(intf + "/tty/" + name);
    Driver(intf, "cdc_acm");
    Link(intf + "/tty/" + name + "/device", intf);
    Link("sys/class/tty/" + name, intf + "/tty/" + name);
  }
  // A serial_core port with its UART type.
  void CoreTty(const QString& name, int type) {
    const QString dev = "sys/devices/platform/serial8250";
    const QString tty = dev + "/tty/" + name;
    Dir(tty);
    File(tty + "/type", QByteArray::number(type));
    Driver(dev, "serial8250");
    Link(tty + "/device", dev);
    Link("sys/class/tty/" + name, tty);
  }
  // A serial_core port as newer kernels lay it out: the tty's device is a
  // "port" on the serial-base bus, below a "ctrl", below the real device.
  void SerialBaseTty(const QString& name, const QString& driver) {
    const QString dev = "sys/devices/pnp0/00:01";
    const QString port = dev + "/00:01:0/00:01:0.0";
    const QString tty = port + "/tty/" + name;
    Dir(tty);
    File(tty + "/type", "4");
    Dir("sys/bus/serial-base/drivers/port");
    Dir("sys/bus/serial-base/drivers/ctrl");
    Link(port + "/driver", "sys/bus/serial-base/drivers/port");
    Link(dev + "/00:01:0/driver", "sys/bus/serial-base/drivers/ctrl");
    Driver(dev, driver);
    Link(tty + "/device", port);
    Link("sys/class/tty/" + name, tty);
  }
  // Consoles and pseudo-terminals: no device link.
  void VirtualTty(const QString& name) {
    Dir("sys/devices/virtual/tty/" + name);
    Link("sys/class/tty/" + name, "sys/devices/virtual/tty/" + name);
  }

 private:
  QTemporaryDir m_dir;
};

std::vector<PortInfo> Discover(const FakeSysfs& fs, std::vector<UsbModemRule> rules = {}) {
  PortDiscovery d(fs.Root());
  d.SetUsbModemRules(std::move(rules));
  return d.Discover();
}

TEST(PortDiscovery, ListsOnlyRealPortsWithUsbOrDriverDescriptions) {
  FakeSysfs fs;
  fs.VirtualTty("tty0");
  fs.VirtualTty("console");
  fs.VirtualTty("ptmx");
  fs.CoreTty("ttyS0", 4);
  fs.CoreTty("ttyS1", 0);  // registered but no UART behind it
  fs.CoreTty("ttyS10", 4);
  fs.CoreTty("ttyS2", 4);
  fs.SerialBaseTty("ttyS3", "serial");
  fs.UsbSerialTty(fs.UsbDevice("1-2", "0403", "6001", "FTDI", "FT232R USB UART", 0), "ttyUSB0",
                  "ftdi_sio");
  fs.AcmTty(fs.UsbDevice("1-3", "1234", "5678", "Acme", "Board", 2, "CDC Data"), "ttyACM0");
  // USB device without any strings: the driver names it.
  fs.UsbSerialTty(fs.UsbDevice("1-4", "067b", "2303", nullptr, nullptr, 0), "ttyUSB1", "pl2303");

  const std::vector<PortInfo> expected{
      {"/dev/ttyACM0", "Acme Board (CDC Data)"},
      {"/dev/ttyS0", "serial8250"},
      {"/dev/ttyS2", "serial8250"},
      {"/dev/ttyS3", "serial"},
      {"/dev/ttyS10", "serial8250"},
      {"/dev/ttyUSB0", "FTDI FT232R USB UART"},
      {"/dev/ttyUSB1", "pl2303"},
  };
  EXPECT_EQ(Discover(fs), expected);
}

TEST(PortDiscovery, ModemRuleRelabelsItsTtyInsteadOfAddingAnEntry) {
  FakeSysfs fs;
  // One modem with two serial interfaces.
  const QString if0 = fs.UsbDevice("1-5", "1bc7", "1201", "Zarel", "LTE Module", 0);
  const QString if3 = fs.UsbDevice("1-5", "1bc7", "1201", "Zarel", "LTE Module", 3);
  fs.UsbSerialTty(if0, "ttyUSB2", "option");
  fs.UsbSerialTty(if3, "ttyUSB3", "option");
  fs.UsbSerialTty(fs.UsbDevice("1-6", "0403", "6001", "FTDI", "FT232R USB UART", 0), "ttyUSB4",
                  "ftdi_sio");

  const auto rules = ParseUsbModemRules({"1bc7:1201:03:Zarel LTE USB Modem #1"});
  const std::vector<PortInfo> expected{
      {"/dev/ttyUSB2", "Zarel LTE Module"},
      {"/dev/ttyUSB3", "Zarel LTE USB Modem #1"},
      {"/dev/ttyUSB4", "FTDI FT232R USB UART"},
  };
  EXPECT_EQ(Discover(fs, rules), expected);

  // A rule for any interface relabels every port of the device.
  const auto any = ParseUsbModemRules({"1BC7:1201:*:Zarel USB Modem"});
  const auto ports = Discover(fs, any);
  ASSERT_EQ(ports.size(), 3u);
  EXPECT_EQ(ports[0].description, "Zarel USB Modem");
  EXPECT_EQ(ports[1].description, "Zarel USB Modem");
  EXPECT_EQ(ports[2].description, "FTDI FT232R USB UART");
}

TEST(PortDiscovery, RulesTextSplitsOnSemicolonsAndLineBreaks) {
  const std::vector<UsbModemRule> expected{{0x1bc7, 0x1201, 3, "Zarel LTE: Modem"},
                                           {0x1bc7, 0x1202, -1, "Zarel NB"},
                                           {0x2c7c, 0x0125, 2, "Other"}};
  EXPECT_EQ(ParseUsbModemRulesText("1bc7:1201:03:Zarel LTE: Modem;1bc7:1202:*:Zarel NB\n"
                                   "bad line;;2c7c:0125:2:Other\r\n"),
            expected);
  EXPECT_TRUE(ParseUsbModemRulesText("").empty());
}

TEST(PortDiscovery, RfcommLinksFollowTheTtyPorts) {
  FakeSysfs fs;
  fs.CoreTty("ttyS0", 4);
  fs.VirtualTty("rfcomm0");  // has no device link; found through /dev
  fs.File("dev/rfcomm1", "");
  fs.File("dev/rfcomm0", "");
  fs.File("dev/ttyS0", "");
  const std::vector<PortInfo> expected{
      {"/dev/ttyS0", "serial8250"},
      {"/dev/rfcomm0", "Bluetooth serial link"},
      {"/dev/rfcomm1", "Bluetooth serial link"},
  };
  EXPECT_EQ(Discover(fs), expected);
}

TEST(PortDiscovery, MissingTreeGivesNoPortsAndTheListStillOffersTheBridge) {
  FakeSysfs fs;
  EXPECT_TRUE(Discover(fs).empty());
  EXPECT_EQ(BuildPortListEntries({}), QStringList{"FTDI(SPI)"});
}

TEST(PortDiscovery, PortListEntriesAndBridgeLast) {
  const QStringList entries =
      BuildPortListEntries({{"/dev/ttyUSB0", "FTDI FT232R USB UART"}, {"/dev/ttyS0", ""}});
  EXPECT_EQ(entries, (QStringList{"/dev/ttyUSB0 --FTDI FT232R USB UART", "/dev/ttyS0 --",
                                  "FTDI(SPI)"}));
}

TEST(ModemRules, ParsingSkipsMalformedLinesAndKeepsColonsInNames) {
  const auto rules = ParseUsbModemRules({
      "1bc7:1201:3:Zarel: LTE #1",
      "  1bc7 : 0036 : * : Zarel WX Family USB Modem ",
      "zzzz:1201:3:bad vendor",
      "1bc7:10000:3:product too large",
      "1bc7:1201:100:interface too large",
      "1bc7:1201:3:",
      "1bc7:1201",
      "",
  });
  const std::vector<UsbModemRule> expected{
      {0x1bc7, 0x1201, 3, "Zarel: LTE #1"},
      {0x1bc7, 0x0036, -1, "Zarel WX Family USB Modem"},
  };
  EXPECT_EQ(rules, expected);
}

TEST(NaturalLess, OrdersDigitRunsByValue) {
  QStringList names{"ttyUSB10", "ttyS10", "ttyS2", "ttyACM0", "ttyS02x", "ttyUSB9", "ttyS"};
  std::sort(names.begin(), names.end(), NaturalLess);
  EXPECT_EQ(names, (QStringList{"ttyACM0", "ttyS", "ttyS2", "ttyS02x", "ttyS10", "ttyUSB9",
                                "ttyUSB10"}));
}

}  // namespace

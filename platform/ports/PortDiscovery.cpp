#include "PortDiscovery.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace {

QString ReadAttr(const QString& dir, const char* name) {
  QFile f(dir + QLatin1Char('/') + QLatin1String(name));
  if (!f.open(QIODevice::ReadOnly)) return {};
  // sysfs attributes are short; a cap keeps a strange file from being read whole.
  return QString::fromUtf8(f.read(4096)).trimmed();
}

bool HasAttr(const QString& dir, const char* name) {
  return QFileInfo::exists(dir + QLatin1Char('/') + QLatin1String(name));
}

bool ParseHex(const QString& text, int maxValue, int& out) {
  bool ok = false;
  const uint v = text.toUInt(&ok, 16);
  if (!ok || v > static_cast<uint>(maxValue)) return false;
  out = static_cast<int>(v);
  return true;
}

// The USB device and interface above a tty's device, when it has them.
struct UsbParent {
  bool found = false;
  int vendorId = -1;
  int productId = -1;
  int interfaceNumber = -1;
  QString manufacturer;
  QString product;
  QString interfaceText;
};

UsbParent FindUsbParent(const QString& deviceDir, const QString& stopAt) {
  UsbParent usb;
  QString dir = deviceDir;
  // Bounded: a path has finitely many parents, and we stop at the sysfs root.
  while (!dir.isEmpty() && dir != stopAt && dir.startsWith(stopAt)) {
    if (usb.interfaceNumber < 0 && HasAttr(dir, "bInterfaceNumber")) {
      int n = -1;
      if (ParseHex(ReadAttr(dir, "bInterfaceNumber"), 255, n)) usb.interfaceNumber = n;
      usb.interfaceText = ReadAttr(dir, "interface");
    }
    if (HasAttr(dir, "idVendor") && HasAttr(dir, "idProduct")) {
      int v = -1, p = -1;
      if (ParseHex(ReadAttr(dir, "idVendor"), 0xffff, v) &&
          ParseHex(ReadAttr(dir, "idProduct"), 0xffff, p)) {
        usb.found = true;
        usb.vendorId = v;
        usb.productId = p;
        usb.manufacturer = ReadAttr(dir, "manufacturer");
        usb.product = ReadAttr(dir, "product");
      }
      break;
    }
    const int slash = dir.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0) break;
    dir.truncate(slash);
  }
  return usb;
}

QString UsbDescription(const UsbParent& usb) {
  QString text = usb.product;
  if (!usb.manufacturer.isEmpty() &&
      !usb.product.startsWith(usb.manufacturer, Qt::CaseInsensitive))
    text = usb.product.isEmpty() ? usb.manufacturer : usb.manufacturer + QLatin1Char(' ') + text;
  if (!usb.interfaceText.isEmpty()) {
    text = text.isEmpty() ? usb.interfaceText
                          : text + QStringLiteral(" (") + usb.interfaceText + QLatin1Char(')');
  }
  return text;
}

// The driver that owns the port. Newer kernels put serial_core ports on a
// "serial-base" bus of their own ("port", "ctrl"); the real driver is then
// found on an ancestor.
QString DriverName(const QString& deviceDir, const QString& stopAt) {
  QString dir = deviceDir;
  while (!dir.isEmpty() && dir != stopAt && dir.startsWith(stopAt)) {
    const QString driver = QFileInfo(dir + QStringLiteral("/driver")).canonicalFilePath();
    if (!driver.isEmpty() && !driver.contains(QStringLiteral("/serial-base/")))
      return QFileInfo(driver).fileName();
    const int slash = dir.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0) break;
    dir.truncate(slash);
  }
  return {};
}

}  // namespace

bool NaturalLess(const QString& a, const QString& b) {
  qsizetype i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i].isDigit() && b[j].isDigit()) {
      qsizetype ie = i, je = j;
      while (ie < a.size() && a[ie].isDigit()) ++ie;
      while (je < b.size() && b[je].isDigit()) ++je;
      // Compare digit runs by value without converting (no overflow).
      QStringView da = QStringView(a).mid(i, ie - i), db = QStringView(b).mid(j, je - j);
      while (da.size() > 1 && da[0] == QLatin1Char('0')) da = da.mid(1);
      while (db.size() > 1 && db[0] == QLatin1Char('0')) db = db.mid(1);
      if (da.size() != db.size()) return da.size() < db.size();
      const int c = da.compare(db);
      if (c != 0) return c < 0;
      i = ie;
      j = je;
    } else {
      if (a[i] != b[j]) return a[i] < b[j];
      ++i;
      ++j;
    }
  }
  return a.size() - i < b.size() - j;
}

std::vector<UsbModemRule> ParseUsbModemRules(const QStringList& lines) {
  std::vector<UsbModemRule> rules;
  for (const QString& raw : lines) {
    const QString line = raw.trimmed();
    const QStringList f = line.split(QLatin1Char(':'));
    if (f.size() < 4) continue;
    UsbModemRule r;
    int v = -1, p = -1, n = -1;
    if (!ParseHex(f[0].trimmed(), 0xffff, v) || !ParseHex(f[1].trimmed(), 0xffff, p)) continue;
    const QString iface = f[2].trimmed();
    if (iface != QLatin1String("*") && !ParseHex(iface, 255, n)) continue;
    r.vendorId = static_cast<quint16>(v);
    r.productId = static_cast<quint16>(p);
    r.interfaceNumber = n;
    // The name may itself hold colons.
    r.friendlyName = line.section(QLatin1Char(':'), 3).trimmed();
    if (r.friendlyName.isEmpty()) continue;
    rules.push_back(r);
  }
  return rules;
}

std::vector<UsbModemRule> ParseUsbModemRulesText(const QString& text) {
  static const QRegularExpression separators(QStringLiteral("[;\\r\\n]"));
  return ParseUsbModemRules(text.split(separators, Qt::SkipEmptyParts));
}

QStringList BuildPortListEntries(const std::vector<PortInfo>& ports) {
  QStringList entries;
  entries.reserve(static_cast<qsizetype>(ports.size()) + 1);
  for (const PortInfo& p : ports)
    entries << p.name + QLatin1String(kPortDescriptionSeparator) + p.description;
  entries << QLatin1String(kSpiBridgeEntry);
  return entries;
}

PortDiscovery::PortDiscovery(QString root) : m_root(std::move(root)) {
  while (m_root.size() > 1 && m_root.endsWith(QLatin1Char('/'))) m_root.chop(1);
  if (m_root == QLatin1String("/")) m_root.clear();
}

void PortDiscovery::SetUsbModemRules(std::vector<UsbModemRule> rules) {
  m_rules = std::move(rules);
}

std::vector<PortInfo> PortDiscovery::Discover() const {
  std::vector<PortInfo> ports;
  ScanTtyClass(ports);
  ScanRfcomm(ports);
  return ports;
}

void PortDiscovery::ScanTtyClass(std::vector<PortInfo>& out) const {
  const QString classDir = m_root + QStringLiteral("/sys/class/tty");
  const QString sysDevices = QFileInfo(m_root + QStringLiteral("/sys")).canonicalFilePath();
  QStringList names = QDir(classDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
  std::sort(names.begin(), names.end(), NaturalLess);

  for (const QString& name : names) {
    const QString ttyDir = QFileInfo(classDir + QLatin1Char('/') + name).canonicalFilePath();
    if (ttyDir.isEmpty()) continue;
    // Virtual terminals, pseudo-terminals and the console have no device.
    const QString deviceDir = QFileInfo(ttyDir + QStringLiteral("/device")).canonicalFilePath();
    if (deviceDir.isEmpty()) continue;
    // serial_core registers every possible port; type 0 means no UART is there.
    if (HasAttr(ttyDir, "type")) {
      bool ok = false;
      const int type = ReadAttr(ttyDir, "type").toInt(&ok);
      if (!ok || type <= 0) continue;
    }

    PortInfo port;
    port.name = QStringLiteral("/dev/") + name;
    const UsbParent usb = FindUsbParent(deviceDir, sysDevices);
    if (usb.found) port.description = UsbDescription(usb);
    if (port.description.isEmpty()) port.description = DriverName(deviceDir, sysDevices);
    if (usb.found) {
      for (const UsbModemRule& r : m_rules) {
        if (r.vendorId == usb.vendorId && r.productId == usb.productId &&
            (r.interfaceNumber < 0 || r.interfaceNumber == usb.interfaceNumber)) {
          port.description = r.friendlyName;
          break;
        }
      }
    }
    out.push_back(port);
  }
}

void PortDiscovery::ScanRfcomm(std::vector<PortInfo>& out) const {
  QStringList names = QDir(m_root + QStringLiteral("/dev"))
                          .entryList({QStringLiteral("rfcomm*")},
                                     QDir::Files | QDir::System | QDir::NoDotAndDotDot);
  std::sort(names.begin(), names.end(), NaturalLess);
  for (const QString& name : names) {
    const QString path = QStringLiteral("/dev/") + name;
    const bool listed = std::any_of(out.begin(), out.end(),
                                    [&](const PortInfo& p) { return p.name == path; });
    if (!listed) out.push_back(PortInfo{path, QStringLiteral("Bluetooth serial link")});
  }
}

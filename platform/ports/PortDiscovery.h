#pragma once
// Finds the serial ports the Settings window offers: a walk of
// /sys/class/tty (real ports only), the Bluetooth serial links under /dev,
// and rules that put the maker's own names on the ports of its USB modems.
// The roots are configurable so that tests can build a fake tree.

#include <QString>
#include <QStringList>
#include <vector>


struct PortInfo {
  QString name;         // device path, e.g. /dev/ttyUSB0
  QString description;  // e.g. "FTDI FT232R USB UART"; may be empty
  bool operator==(const PortInfo&) const = default;
};

// A USB modem port of the maker, known by its USB ids and interface.
struct UsbModemRule {
  quint16 vendorId = 0;
  quint16 productId = 0;
  int interfaceNumber = -1;  // -1: any interface of the device
  QString friendlyName;
  bool operator==(const UsbModemRule&) const = default;
};

// One rule a line: "vvvv:pppp:ii:Friendly name" with hex ids and a hex
// interface number, or "*" for any interface. Malformed lines are skipped.
std::vector<UsbModemRule> ParseUsbModemRules(const QStringList& lines);
// The rules as one text, as the settings file keeps them: rules separated
// by ';' or line breaks.
std::vector<UsbModemRule> ParseUsbModemRulesText(const QString& text);

// The fixed entry that selects the SPI bridge; always last in the list.
inline constexpr const char* kSpiBridgeEntry = "FTDI(SPI)";
// " --" between a port name and its description in a port-list entry.
inline constexpr const char* kPortDescriptionSeparator = " --";

// "<port> --<description>" for each port, then the SPI bridge entry.
QStringList BuildPortListEntries(const std::vector<PortInfo>& ports);

class PortDiscovery {
 public:
  // root is prefixed to /sys and /dev ("/" on a real system).
  explicit PortDiscovery(QString root = QStringLiteral("/"));

  void SetUsbModemRules(std::vector<UsbModemRule> rules);

  // The serial ports present now, in natural name order, then the
  // /dev/rfcomm* links. A port matched by a modem rule carries the rule's
  // name as its description.
  std::vector<PortInfo> Discover() const;

 private:
  void ScanTtyClass(std::vector<PortInfo>& out) const;
  void ScanRfcomm(std::vector<PortInfo>& out) const;

  QString m_root;
  std::vector<UsbModemRule> m_rules;
};

// "ttyS2" before "ttyS10".
bool NaturalLess(const QString& a, const QString& b);

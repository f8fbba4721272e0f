#pragma once
// The Settings window's rules, free of widgets: which list entries the saved
// port and speed select, what applying the pages changes, the sequencer
// delay's range and the SPI device list.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "FtdiApi.h"
#include "PortDiscovery.h"
#include "SettingsValues.h"

// The 16 speeds of the speed list, in list order.
QStringList SpeedListEntries();

// The port a port-list entry stands for: the bridge entry whole, otherwise
// the part before " --". Text without " --" is a path the user typed and is
// taken as it stands (trimmed).
QString PortNameOfEntry(const QString& text);
// Connect's test: only the bridge entry's name selects the SPI bridge.
bool IsSpiBridgePort(const QString& portName);

// First entry equal to saved or beginning with saved + " --", ignoring case;
// -1 when none.
int FindSavedPort(const QStringList& entries, const QString& saved);
// Case-insensitive prefix search that starts after entry 0 and wraps to it;
// -1 when none.
int FindSpeed(const QStringList& speeds, const QString& saved);

// What opening the window does with the saved port.
struct SavedPortSelection {
  int index = -1;                      // entry to select, -1 none
  bool keepTyped = false;              // show the saved path in the edit field
  std::optional<QString> message;      // exclamation box
  std::optional<QString> replacedPort; // new m_strComPort (status-bar pane 1)
};
// savedPathPresent: the saved port is a path that exists now although no
// entry lists it (a pseudo-terminal typed in earlier).
SavedPortSelection SelectSavedPort(const QStringList& entries, const QString& saved,
                                   bool savedPathPresent);

struct SavedSpeedSelection {
  int index = -1;
  std::optional<QString> replacedSpeed;  // new m_strComSpeed (status-bar pane 2)
};
SavedSpeedSelection SelectSavedSpeed(const QStringList& speeds, const QString& saved);

// The pages' values as they stand when applied.
struct PageValues {
  std::optional<QString> portText;   // selected entry, or a typed path; none: nothing chosen
  std::optional<QString> speedText;  // selected speed entry
  int spiDevice = -1;                // GetSpiDevice
  int nParity = -1, nDataBits = -1, nStopBits = -1, nFlowControl = -1;  // -1: no button set
  bool bPinCheck = false, bApnCheck = false, bMyNumCheck = false;
  QString strPinText, strApnText, strMyNumText;
};

// The main dialog's values as the pages show them when the window opens.
PageValues PagesFromSettings(const SettingsValues& v);

struct ApplyResult {
  bool portChanged = false;   // status-bar pane 1 shows m_strComPort
  bool speedChanged = false;  // status-bar pane 2 shows m_strComSpeed
};
// ApplySettings: the pages into the main dialog's values. The sequencer delay
// is not touched (the page writes it at once).
ApplyResult ApplyPageValues(const PageValues& p, SettingsValues& v);
// The same while a connection is open: only the APN and the own number with
// their switches. The port and line values are those of the open connection
// and the PIN with its switch is locked.
ApplyResult ApplyConnectedPageValues(const PageValues& p, SettingsValues& v);

inline constexpr int kTimerSeqMin = 1;
inline constexpr int kTimerSeqMax = 180;
int ClampSequenceDelay(int seconds);
// The delay edit changed to text. value: what goes to m_nTimerSeq (none for
// an empty text); correctedText: what the edit must show instead.
struct DelayEdit {
  std::optional<int> value;
  std::optional<QString> correctedText;
};
DelayEdit SequenceDelayFromText(const QString& text);

// FillSpiDevices: how the description line and the SPI device list react to
// the chosen port entry.
struct SpiDevicesUpdate {
  QString description;               // the description line
  bool clearAndDisable = false;      // a listed serial port: empty, none selected, disabled
  bool enable = false;               // the bridge entry: list and label enabled
  bool refill = false;               // replace the list by items, select selected
  QStringList items;
  int selected = -1;
  std::optional<int> deviceCount;    // new m_nSpiDeviceCount
  std::optional<QString> message;    // exclamation box
};
SpiDevicesUpdate ComputeSpiDevices(const std::optional<QString>& selectedEntry,
                                   const std::vector<PortInfo>& ports, IFtdiEnum& ftdi);

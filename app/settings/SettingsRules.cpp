#include "SettingsRules.h"
#include <algorithm>

namespace {

const QLatin1String kSeparator(kPortDescriptionSeparator);

// Leading decimal digits as a number, capped so a long run cannot overflow.
int LeadingNumber(const QString& text) {
  long long v = 0;
  for (QChar c : text) {
    if (!c.isDigit()) break;
    v = v * 10 + c.digitValue();
    if (v > 1000000) break;
  }
  return static_cast<int>(v);
}

}  // namespace

QStringList SpeedListEntries() {
  return {"110",   "300",   "600",   "1200",  "2400",   "4800",   "9600",   "14400",
          "19200", "28800", "38400", "57600", "115200", "230400", "460800", "921600"};
}

QString PortNameOfEntry(const QString& text) {
  if (text == QLatin1String(kSpiBridgeEntry)) return text;
  const qsizetype sep = text.indexOf(kSeparator);
  if (sep >= 0) return text.left(sep);
  return text.trimmed();
}

bool IsSpiBridgePort(const QString& portName) {
  return portName.startsWith(QLatin1String("FTDI"));
}

int FindSavedPort(const QStringList& entries, const QString& saved) {
  const QString prefix = saved + kSeparator;
  for (qsizetype i = 0; i < entries.size(); ++i) {
    const QString& e = entries[i];
    if (e.compare(saved, Qt::CaseInsensitive) == 0 || e.startsWith(prefix, Qt::CaseInsensitive))
      return static_cast<int>(i);
  }
  return -1;
}

int FindSpeed(const QStringList& speeds, const QString& saved) {
  const qsizetype n = speeds.size();
  for (qsizetype k = 1; k <= n; ++k) {
    const qsizetype i = k % n;
    if (speeds[i].startsWith(saved, Qt::CaseInsensitive)) return static_cast<int>(i);
  }
  return -1;
}

SavedPortSelection SelectSavedPort(const QStringList& entries, const QString& saved,
                                   bool savedPathPresent) {
  SavedPortSelection out;
  if (saved.isEmpty()) return out;
  out.index = FindSavedPort(entries, saved);
  if (out.index >= 0) return out;
  if (savedPathPresent && !IsSpiBridgePort(saved)) {
    out.keepTyped = true;
    return out;
  }
  out.message = QStringLiteral("Last Saved COM Port was: %1\n\n%1 is currently NOT AVAILABLE!")
                    .arg(saved);
  if (!entries.isEmpty()) {
    out.index = 0;
    out.replacedPort = PortNameOfEntry(entries[0]);
  }
  return out;
}

SavedSpeedSelection SelectSavedSpeed(const QStringList& speeds, const QString& saved) {
  SavedSpeedSelection out;
  if (saved.isEmpty()) return out;
  out.index = FindSpeed(speeds, saved);
  if (out.index < 0 && !speeds.isEmpty()) {
    out.index = 0;
    out.replacedSpeed = speeds[0];
  }
  return out;
}

PageValues PagesFromSettings(const SettingsValues& v) {
  PageValues p;
  p.nParity = v.m_nComParity;
  p.nDataBits = v.m_nComDataBits;
  p.nStopBits = v.m_nComStopBits;
  p.nFlowControl = v.m_nComFlowControl;
  p.bPinCheck = v.m_bAutoEnterPIN;
  p.strPinText = v.m_strPin;
  p.bApnCheck = v.m_bAutoEnterAPN;
  p.strApnText = v.m_strApn;
  p.bMyNumCheck = v.m_bAutoCheckMyPhoneNbr;
  p.strMyNumText = v.m_strMyPhoneNbr;
  return p;
}

ApplyResult ApplyPageValues(const PageValues& p, SettingsValues& v) {
  ApplyResult r;
  if (p.portText) {
    const QString port = PortNameOfEntry(*p.portText);
    if (!port.isEmpty()) {
      v.m_strComPort = port;
      r.portChanged = true;
      if (IsSpiBridgePort(port)) v.m_nFtdiDevice = p.spiDevice;
    }
  }
  if (p.speedText) {
    v.m_strComSpeed = *p.speedText;
    r.speedChanged = true;
  }
  if (p.nParity >= 0 && p.nParity <= 4) v.m_nComParity = p.nParity;
  if (p.nDataBits >= 0 && p.nDataBits <= 1) v.m_nComDataBits = p.nDataBits;
  if (p.nStopBits >= 0 && p.nStopBits <= 1) v.m_nComStopBits = p.nStopBits;
  v.m_nComFlowControl = p.nFlowControl;
  v.m_bAutoEnterPIN = p.bPinCheck;
  v.m_strPin = p.strPinText;
  ApplyConnectedPageValues(p, v);
  return r;
}

ApplyResult ApplyConnectedPageValues(const PageValues& p, SettingsValues& v) {
  v.m_bAutoEnterAPN = p.bApnCheck;
  v.m_strApn = p.strApnText;
  v.m_bAutoCheckMyPhoneNbr = p.bMyNumCheck;
  v.m_strMyPhoneNbr = p.strMyNumText;
  return {};
}

int ClampSequenceDelay(int seconds) {
  if (seconds < kTimerSeqMin) return kTimerSeqMin;
  if (seconds > kTimerSeqMax) return kTimerSeqMax;
  return seconds;
}

DelayEdit SequenceDelayFromText(const QString& text) {
  DelayEdit out;
  if (text.isEmpty()) return out;
  const int v = LeadingNumber(text);
  const int clamped = ClampSequenceDelay(v);
  out.value = clamped;
  if (clamped != v) out.correctedText = QString::number(clamped);
  return out;
}

SpiDevicesUpdate ComputeSpiDevices(const std::optional<QString>& selectedEntry,
                                   const std::vector<PortInfo>& ports, IFtdiEnum& ftdi) {
  SpiDevicesUpdate out;
  if (!selectedEntry) return out;
  const QString& entry = *selectedEntry;
  const qsizetype sep = entry.indexOf(kSeparator);
  const QString name = sep >= 0 ? entry.left(sep) : entry;
  for (const PortInfo& p : ports) {
    if (p.name == name) {
      out.clearAndDisable = true;
      out.description = p.description;
      return out;
    }
  }
  // Only the bridge entry itself leads to the FTDI library.
  if (!IsSpiBridgePort(entry)) return out;

  out.enable = true;
  std::string version;
  if (ftdi.GetLibraryVersion(&version) != 0) {
    out.message = QStringLiteral("Error reading FTDI library version");
    return out;
  }
  uint32_t devices = 0;
  const int status = ftdi.CreateDeviceInfoList(&devices);
  if (status != 0) {
    out.message = QStringLiteral("SPI Can not get number of devices, err: %1\n").arg(status);
    return out;
  }
  const int count = static_cast<int>(std::min<uint32_t>(devices, 1000));
  out.deviceCount = count;
  out.refill = true;
  for (int i = 1; i <= count; ++i) out.items << QString::number(i);
  out.selected = count > 1 ? 1 : (count == 1 ? 0 : -1);
  out.description = QLatin1String(kSpiBridgeEntry);
  return out;
}

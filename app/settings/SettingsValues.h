#pragma once
// The main dialog's settings that the Settings window shows and changes.
// The main dialog owns one of these (its members under the same names); the
// Settings window copies them into its pages and back.

#include <QString>

struct SettingsValues {
  QString m_strComPort;       // port name; "FTDI(SPI)" for the SPI bridge
  QString m_strComSpeed;      // e.g. "115200"
  int m_nComParity = 0;       // 0 None, 1 Even, 2 Odd, 3 Mark, 4 Space
  int m_nComDataBits = 0;     // 0 eight, 1 seven
  int m_nComStopBits = 0;     // 0 one, 1 two
  int m_nComFlowControl = 0;  // 0 off, 1 manual RTS/DTR, 2 hardware; -1 none chosen
  int m_nFtdiDevice = 1;      // 1-based SPI device number, -1 none chosen
  bool m_bAutoEnterPIN = false;
  QString m_strPin;           // secret: never logged or shown in clear
  bool m_bAutoEnterAPN = false;
  QString m_strApn;
  bool m_bAutoCheckMyPhoneNbr = false;
  QString m_strMyPhoneNbr;
  int m_nTimerSeq = 1;        // sequencer delay in seconds, 1..180

  bool operator==(const SettingsValues&) const = default;
};

#pragma once
// The "Port Settings" tab: the port list (rebuilt each time it drops down),
// the speed list, the line-format and flow radio groups and the SPI device
// list of the FTDI bridge.

#include <QComboBox>
#include <QWidget>
#include <functional>
#include <vector>

#include "SettingsRules.h"

class QButtonGroup;
class QLabel;
class QRadioButton;
class ISettingsHost;

// A combo box that reports when its list is about to drop down.
class DropDownComboBox : public QComboBox {
 public:
  using QComboBox::QComboBox;
  std::function<void()> onDropDown;
  void showPopup() override {
    if (onDropDown) onDropDown();
    QComboBox::showPopup();
  }
};

class CPortSettingsDlg : public QWidget {
 public:
  CPortSettingsDlg(ISettingsHost& host, QWidget* parent = nullptr);

  // Rediscovers the ports and refills the port list; the selection is lost.
  void RefreshPortList();
  void FillSpiDevices();
  // Port name of entry index ("" when there is no such entry).
  QString GetPortName(int index) const;
  // The chosen SPI device number, -1 when none is chosen.
  int GetSpiDevice() const;

  QStringList PortEntries() const;
  // Data exchange of the radio groups (-1: no button set).
  void SetLineValues(const PageValues& p);
  void ReadValues(PageValues& p) const;
  // The port list, the speed list and the twelve radio buttons.
  void SetPortControlsEnabled(bool enabled);
  void SetSpiControlsEnabled(bool enabled);

  int SpiDeviceCount() const { return m_nSpiDeviceCount; }

  DropDownComboBox* m_cbPort = nullptr;     // 1153, editable: a path may be typed
  QComboBox* m_cbSpeed = nullptr;           // 1155
  QComboBox* m_cbSpiDevice = nullptr;       // 1346
  QLabel* m_staticSpiDevices = nullptr;     // 1347
  QLabel* m_staticPortDescription = nullptr;  // 1182
  QButtonGroup* m_groupParity = nullptr;
  QButtonGroup* m_groupDataBits = nullptr;
  QButtonGroup* m_groupStopBits = nullptr;
  QButtonGroup* m_groupFlow = nullptr;

 private:
  void FillPortCombo();
  static void SetGroup(QButtonGroup* group, int index);

  ISettingsHost& m_host;
  std::vector<PortInfo> m_aPorts;
  int m_nSpiDeviceCount = 0;
};

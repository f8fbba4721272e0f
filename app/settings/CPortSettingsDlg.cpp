#include "CPortSettingsDlg.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

#include "CSettingsDlg.h"
#include "SettingsHost.h"

namespace {

QFont Bold(QFont f) {
  f.setBold(true);
  return f;
}

class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

CPortSettingsDlg::CPortSettingsDlg(ISettingsHost& host, QWidget* parent)
    : QWidget(parent), m_host(host) {
  constexpr int W = kSettingsPageWidth;
  constexpr int leftW = (W - 24) / 3 - 5;
  const QFont bold = Bold(font());

  auto* portLabel = new QLabel(QStringLiteral("COM \nPort"), this);
  portLabel->setFont(bold);
  portLabel->setGeometry(10, 18, 53, 36);
  m_cbPort = new DropDownComboBox(this);
  m_cbPort->setEditable(true);
  m_cbPort->setInsertPolicy(QComboBox::NoInsert);
  m_cbPort->setGeometry((W - 24) / 3 - 35, 15, (2 * W - 48) / 3 + 40, 21);
  m_cbPort->onDropDown = [this] {
    WaitCursor wait;
    RefreshPortList();
  };
  connect(m_cbPort, &QComboBox::activated, this, [this](int) { FillSpiDevices(); });

  auto* speedLabel = new QLabel(QStringLiteral("Baud Rate"), this);
  speedLabel->setFont(bold);
  speedLabel->setGeometry(10, 52, leftW, 18);
  m_cbSpeed = new QComboBox(this);
  m_cbSpeed->addItems(SpeedListEntries());
  m_cbSpeed->setCurrentIndex(-1);
  m_cbSpeed->setGeometry(leftW, 49, (2 * W - 48) / 3 + 10, 21);

  m_staticPortDescription = new QLabel(QStringLiteral("Static"), this);
  m_staticPortDescription->setFont(bold);
  m_staticPortDescription->setGeometry(leftW, 73, (2 * W - 48) / 3 + 20, 15);

  m_staticSpiDevices = new QLabel(QStringLiteral("SPI devices:"), this);
  m_staticSpiDevices->setFont(bold);
  m_staticSpiDevices->setGeometry(10, 89, leftW, 18);
  m_cbSpiDevice = new QComboBox(this);
  m_cbSpiDevice->setGeometry(leftW, 89, (2 * W - 48) / 3 - 110, 21);

  auto makeGroup = [this, &bold](const QString& title, const QRect& frame,
                                 const QStringList& captions, const std::vector<QRect>& rects) {
    auto* box = new QGroupBox(title, this);
    box->setFont(bold);
    box->setGeometry(frame);
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < captions.size(); ++i) {
      auto* b = new QRadioButton(captions[i], this);
      b->setFont(bold);
      b->setGeometry(rects[static_cast<size_t>(i)]);
      group->addButton(b, i);
    }
    return group;
  };
  const int step = (W - 44) / 5;
  m_groupParity = makeGroup(QStringLiteral("  Parity  "), QRect(10, 114, W - 24, 60),
                            {"None", "Even", "Odd", "Mark", "Space"},
                            {QRect(22, 135, step - 2, 21), QRect(22 + step, 135, step - 2, 21),
                             QRect(22 + 2 * step, 135, step - 2, 21),
                             QRect(22 + 3 * step, 135, step - 2, 21),
                             QRect(22 + 4 * step, 135, step + 6, 21)});
  const int half = (W - 38) / 2;
  m_groupDataBits = makeGroup(QStringLiteral("  Data Bits  "), QRect(10, 180, half, 60), {"8", "7"},
                              {QRect(22, 201, 50, 21), QRect(75, 201, 50, 21)});
  const int stopX = 10 + half + 14;
  m_groupStopBits =
      makeGroup(QStringLiteral("  Stop Bits  "), QRect(stopX, 180, half, 60), {"1", "2"},
                {QRect(stopX + 12, 201, 50, 21), QRect(stopX + 65, 201, 50, 21)});
  m_groupFlow = makeGroup(QStringLiteral("Flow control"), QRect(10, 243, W - 24, 110),
                          {"Flow off", "Manual - RTS/DTR can be set or reset",
                           "Hardware Handshaking"},
                          {QRect(20, 266, W - 40, 20), QRect(20, 293, W - 40, 20),
                           QRect(20, 320, W - 40, 24)});

  SetSpiControlsEnabled(false);
  m_nSpiDeviceCount = 0;
  RefreshPortList();
}

void CPortSettingsDlg::RefreshPortList() {
  m_aPorts = m_host.DiscoverPorts();
  FillPortCombo();
}

void CPortSettingsDlg::FillPortCombo() {
  m_cbPort->clear();
  m_cbPort->addItems(BuildPortListEntries(m_aPorts));
  m_cbPort->setCurrentIndex(-1);
  m_cbPort->setEditText(QString());
}

QStringList CPortSettingsDlg::PortEntries() const {
  QStringList entries;
  for (int i = 0; i < m_cbPort->count(); ++i) entries << m_cbPort->itemText(i);
  return entries;
}

void CPortSettingsDlg::FillSpiDevices() {
  // The ports present now, as the description line must match them.
  m_aPorts = m_host.DiscoverPorts();
  std::optional<QString> selected;
  if (m_cbPort->currentIndex() >= 0) selected = m_cbPort->itemText(m_cbPort->currentIndex());
  const SpiDevicesUpdate u = ComputeSpiDevices(selected, m_aPorts, m_host.Ftdi());

  m_staticPortDescription->setText(u.description);
  if (u.clearAndDisable) {
    m_cbSpiDevice->clear();
    SetSpiControlsEnabled(false);
  }
  if (u.enable) SetSpiControlsEnabled(true);
  if (u.message) m_host.ShowMessage(*u.message, true);
  if (u.deviceCount) m_nSpiDeviceCount = *u.deviceCount;
  if (u.refill) {
    m_cbSpiDevice->clear();
    m_cbSpiDevice->addItems(u.items);
    m_cbSpiDevice->setCurrentIndex(u.selected);
  }
}

QString CPortSettingsDlg::GetPortName(int index) const {
  if (index < 0 || index >= m_cbPort->count()) return {};
  return PortNameOfEntry(m_cbPort->itemText(index));
}

int CPortSettingsDlg::GetSpiDevice() const {
  const int i = m_cbSpiDevice->currentIndex();
  return i < 0 ? -1 : i + 1;
}

void CPortSettingsDlg::SetGroup(QButtonGroup* group, int index) {
  QAbstractButton* b = group->button(index);
  if (b) {
    b->setChecked(true);
    return;
  }
  // No button for the value: clear the group.
  group->setExclusive(false);
  for (QAbstractButton* each : group->buttons()) each->setChecked(false);
  group->setExclusive(true);
}

void CPortSettingsDlg::SetLineValues(const PageValues& p) {
  SetGroup(m_groupParity, p.nParity);
  SetGroup(m_groupDataBits, p.nDataBits);
  SetGroup(m_groupStopBits, p.nStopBits);
  SetGroup(m_groupFlow, p.nFlowControl);
}

void CPortSettingsDlg::ReadValues(PageValues& p) const {
  // A typed path counts as the chosen port; an empty box chooses nothing.
  const QString text = m_cbPort->currentText();
  p.portText = text.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(text);
  p.speedText = m_cbSpeed->currentIndex() >= 0
                    ? std::optional<QString>(m_cbSpeed->currentText())
                    : std::nullopt;
  p.spiDevice = GetSpiDevice();
  p.nParity = m_groupParity->checkedId();
  p.nDataBits = m_groupDataBits->checkedId();
  p.nStopBits = m_groupStopBits->checkedId();
  p.nFlowControl = m_groupFlow->checkedId();
}

void CPortSettingsDlg::SetPortControlsEnabled(bool enabled) {
  m_cbPort->setEnabled(enabled);
  m_cbSpeed->setEnabled(enabled);
  for (QButtonGroup* g : {m_groupParity, m_groupDataBits, m_groupStopBits, m_groupFlow})
    for (QAbstractButton* b : g->buttons()) b->setEnabled(enabled);
}

void CPortSettingsDlg::SetSpiControlsEnabled(bool enabled) {
  m_cbSpiDevice->setEnabled(enabled);
  m_staticSpiDevices->setEnabled(enabled);
}

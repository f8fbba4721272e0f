#include "CPortSettingsDlg.h"

#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

#include "CSettingsDlg.h"
#include "PlainText.h"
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
  // Laid out by Qt layouts rather than the original's pixel places, so that
  // nothing is cut or overlaps whatever the desktop's font.
  const QFont bold = Bold(font());
  auto boldLabel = [this, &bold](const QString& text) {
    auto* l = new CPlainLabel(text, this);  // port descriptions come from the device
    l->setFont(bold);
    return l;
  };

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(6);
  grid->setColumnStretch(2, 1);

  m_cbPort = new DropDownComboBox(this);
  m_cbPort->setEditable(true);
  m_cbPort->setInsertPolicy(QComboBox::NoInsert);
  // Entries carry long descriptions: the box keeps the page's width and the
  // list that drops down is as wide as its entries.
  m_cbPort->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  m_cbPort->setMinimumContentsLength(12);
  m_cbPort->onDropDown = [this] {
    WaitCursor wait;
    RefreshPortList();
  };
  connect(m_cbPort, &QComboBox::activated, this, [this](int) { FillSpiDevices(); });
  grid->addWidget(boldLabel(QStringLiteral("COM Port")), 0, 0);
  grid->addWidget(m_cbPort, 0, 1, 1, 2);

  // The chosen port's description, right under the port it describes.
  m_staticPortDescription = boldLabel(QStringLiteral("Static"));
  m_staticPortDescription->setMinimumHeight(m_staticPortDescription->fontMetrics().height());
  grid->addWidget(m_staticPortDescription, 1, 1, 1, 2);

  m_cbSpeed = new QComboBox(this);
  m_cbSpeed->addItems(SpeedListEntries());
  m_cbSpeed->setCurrentIndex(-1);
  grid->addWidget(boldLabel(QStringLiteral("Baud Rate")), 2, 0);
  grid->addWidget(m_cbSpeed, 2, 1, 1, 2);

  m_staticSpiDevices = boldLabel(QStringLiteral("SPI devices:"));
  m_cbSpiDevice = new QComboBox(this);
  m_cbSpiDevice->setMinimumContentsLength(4);
  grid->addWidget(m_staticSpiDevices, 3, 0);
  grid->addWidget(m_cbSpiDevice, 3, 1);

  auto makeGroup = [this, &bold](const QString& title, const QStringList& captions,
                                 Qt::Orientation orientation, QButtonGroup*& group) {
    auto* box = new QGroupBox(title, this);
    box->setFont(bold);
    QBoxLayout* lay = orientation == Qt::Horizontal
                          ? static_cast<QBoxLayout*>(new QHBoxLayout(box))
                          : static_cast<QBoxLayout*>(new QVBoxLayout(box));
    lay->setContentsMargins(10, 4, 10, 6);
    lay->setSpacing(orientation == Qt::Horizontal ? 10 : 6);
    group = new QButtonGroup(this);
    for (int i = 0; i < captions.size(); ++i) {
      auto* b = new QRadioButton(captions[i], box);
      b->setFont(bold);
      lay->addWidget(b);
      group->addButton(b, i);
    }
    if (orientation == Qt::Horizontal) lay->addStretch(1);
    return box;
  };
  QGroupBox* parity = makeGroup(QStringLiteral("  Parity  "), {"None", "Even", "Odd", "Mark", "Space"},
                                Qt::Horizontal, m_groupParity);
  QGroupBox* dataBits =
      makeGroup(QStringLiteral("  Data Bits  "), {"8", "7"}, Qt::Horizontal, m_groupDataBits);
  QGroupBox* stopBits =
      makeGroup(QStringLiteral("  Stop Bits  "), {"1", "2"}, Qt::Horizontal, m_groupStopBits);
  QGroupBox* flow = makeGroup(QStringLiteral("Flow control"),
                              {"Flow off", "Manual - RTS/DTR can be set or reset",
                               "Hardware Handshaking"},
                              Qt::Vertical, m_groupFlow);

  auto* bits = new QHBoxLayout;
  bits->setSpacing(10);
  bits->addWidget(dataBits, 1);
  bits->addWidget(stopBits, 1);

  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(10, 10, 10, 10);
  page->setSpacing(8);
  page->addLayout(grid);
  page->addWidget(parity);
  page->addLayout(bits);
  page->addWidget(flow);
  page->addStretch(1);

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

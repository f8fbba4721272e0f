#include "CPIN_APNSettingsDlg.h"

#include <QCheckBox>
#include <QBoxLayout>
#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSpinBox>

#include "CSettingsDlg.h"
#include "SettingsHost.h"

namespace {

QLabel* BoldLabel(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  return l;
}

QCheckBox* BoldCheck(const QString& text, QWidget* parent) {
  auto* c = new QCheckBox(text, parent);
  QFont f = c->font();
  f.setBold(true);
  c->setFont(f);
  return c;
}

}  // namespace

CPIN_APNSettingsDlg::CPIN_APNSettingsDlg(QWidget* parent) : QWidget(parent) {
  // Qt layouts rather than the original's pixel places: nothing is cut or
  // overlaps whatever the desktop's font. Labels left, boxes in one column,
  // each switch under the box it belongs to.
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(10, 12, 10, 10);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(6);
  grid->setColumnStretch(1, 1);
  constexpr int kCheckIndent = 10;
  constexpr int kSectionGap = 14;
  int row = 0;
  auto section = [&] { grid->setRowMinimumHeight(row++, kSectionGap); };
  auto check = [&](QCheckBox* box) {
    auto* indent = new QHBoxLayout;
    indent->setContentsMargins(kCheckIndent, 0, 0, 0);
    indent->addWidget(box);
    grid->addLayout(indent, row++, 0, 1, 2);
  };

  m_editPin = new QLineEdit(this);
  // The PIN is a secret: masked, never copied out, digits only.
  m_editPin->setEchoMode(QLineEdit::Password);
  m_editPin->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData |
                                 Qt::ImhNoPredictiveText);
  m_editPin->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_editPin));
  grid->addWidget(BoldLabel(QStringLiteral("SIM PIN"), this), row, 0);
  grid->addWidget(m_editPin, row++, 1);
  m_checkPin = BoldCheck(QStringLiteral("After connection enter once\nAT+CPIN=<pin>\n(only if needed)"),
                         this);
  check(m_checkPin);

  section();
  m_spinTimer = new QSpinBox(this);
  // Three digits may be typed; values outside 1..180 are corrected at once.
  m_spinTimer->setRange(0, 999);
  m_spinTimer->setValue(kTimerSeqMin);
  connect(m_spinTimer, &QSpinBox::valueChanged, this, [this](int v) { OnTimerChanged(v); });
  grid->addWidget(BoldLabel(QStringLiteral("AT Commands Sequence\nTimer Value in seconds:"), this),
                  row, 0);
  grid->addWidget(m_spinTimer, row++, 1, Qt::AlignLeft | Qt::AlignVCenter);

  section();
  m_editApn = new QLineEdit(this);
  grid->addWidget(BoldLabel(QStringLiteral("APN"), this), row, 0);
  grid->addWidget(m_editApn, row++, 1);
  m_checkApn = BoldCheck(QStringLiteral("Substitute the string \"<APN>\"\nin the set command "
                                        "+CGDCONT\nes. AT+CGDCONT=1,\"IP\",\"<APN>\""),
                         this);
  check(m_checkApn);

  section();
  m_editMyNum = new QLineEdit(this);
  grid->addWidget(BoldLabel(QStringLiteral("My Phone Number"), this), row, 0);
  grid->addWidget(m_editMyNum, row++, 1);
  m_checkMyNum = BoldCheck(
      QStringLiteral("Substitute the string \"<MyNum>\"\nin the command +CMGS\n"
                     "es. AT+CMGS=\"<MyNum>\""),
      this);
  check(m_checkMyNum);
  grid->setRowStretch(row, 1);
}

void CPIN_APNSettingsDlg::SetValues(const PageValues& p) {
  m_checkPin->setChecked(p.bPinCheck);
  m_editPin->setText(p.strPinText);
  m_checkApn->setChecked(p.bApnCheck);
  m_editApn->setText(p.strApnText);
  m_checkMyNum->setChecked(p.bMyNumCheck);
  m_editMyNum->setText(p.strMyNumText);
}

void CPIN_APNSettingsDlg::ReadValues(PageValues& p) const {
  p.bPinCheck = m_checkPin->isChecked();
  p.strPinText = m_editPin->text();
  p.bApnCheck = m_checkApn->isChecked();
  p.strApnText = m_editApn->text();
  p.bMyNumCheck = m_checkMyNum->isChecked();
  p.strMyNumText = m_editMyNum->text();
}

void CPIN_APNSettingsDlg::SetTimerValue(int seconds) {
  m_nTimerValue = ClampSequenceDelay(seconds);
  const QSignalBlocker block(m_spinTimer);
  m_spinTimer->setValue(m_nTimerValue);
}

void CPIN_APNSettingsDlg::SetConnected(bool connected) {
  m_checkPin->setEnabled(!connected);
  m_editPin->setEnabled(!connected);
}

void CPIN_APNSettingsDlg::ShowPinAutoEntryOff(bool off) {
  if (off) m_checkPin->setChecked(false);
  m_checkPin->setToolTip(off ? QStringLiteral("The SIM rejected the stored PIN: automatic entry "
                                              "is off until the program is restarted or this "
                                              "box is ticked again.")
                             : QString());
}

void CPIN_APNSettingsDlg::OnTimerChanged(int value) {
  if (!m_pOwner || m_bSettingTimer) return;
  const DelayEdit d = SequenceDelayFromText(QString::number(value));
  if (!d.value) return;
  m_nTimerValue = *d.value;
  m_pOwner->Host().Settings().m_nTimerSeq = m_nTimerValue;
  m_pOwner->Host().SettingsChanged();
  if (d.correctedText) {
    m_bSettingTimer = true;
    m_spinTimer->setValue(m_nTimerValue);
    m_bSettingTimer = false;
  }
}

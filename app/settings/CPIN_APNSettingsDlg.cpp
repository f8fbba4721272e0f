#include "CPIN_APNSettingsDlg.h"

#include <QCheckBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSpinBox>

#include "CSettingsDlg.h"
#include "SettingsHost.h"

namespace {

QLabel* BoldLabel(const QString& text, QWidget* parent, const QRect& r) {
  auto* l = new QLabel(text, parent);
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  l->setGeometry(r);
  return l;
}

QCheckBox* BoldCheck(const QString& text, QWidget* parent, const QRect& r) {
  auto* c = new QCheckBox(text, parent);
  QFont f = c->font();
  f.setBold(true);
  c->setFont(f);
  c->setGeometry(r);
  return c;
}

}  // namespace

CPIN_APNSettingsDlg::CPIN_APNSettingsDlg(QWidget* parent) : QWidget(parent) {
  constexpr int W = kSettingsPageWidth;
  constexpr int labelW = (W - 24) / 3 - 5;
  constexpr int editX = (W - 24) / 3 + 10;
  constexpr int editW = (2 * W - 48) / 3 - 5;

  BoldLabel(QStringLiteral("SIM PIN"), this, QRect(10, 18, labelW, 18));
  m_editPin = new QLineEdit(this);
  m_editPin->setGeometry(editX, 15, editW, 21);
  // The PIN is a secret: masked, never copied out, digits only.
  m_editPin->setEchoMode(QLineEdit::Password);
  m_editPin->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData |
                                 Qt::ImhNoPredictiveText);
  m_editPin->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_editPin));
  m_checkPin = BoldCheck(QStringLiteral("After connection enter once\nAT+CPIN=<pin>\n(only if needed)"),
                         this, QRect(20, 44, (2 * W - 20) / 3, 40));

  BoldLabel(QStringLiteral("AT Commands Sequence\nTimer Value in seconds:"), this,
            QRect(10, 109, (W - 24) / 3 + 65, 48));
  m_spinTimer = new QSpinBox(this);
  m_spinTimer->setGeometry((W - 24) / 3 + 88, 109, 95, 21);
  // Three digits may be typed; values outside 1..180 are corrected at once.
  m_spinTimer->setRange(0, 999);
  m_spinTimer->setValue(kTimerSeqMin);
  connect(m_spinTimer, &QSpinBox::valueChanged, this, [this](int v) { OnTimerChanged(v); });

  BoldLabel(QStringLiteral("APN"), this, QRect(10, 164, labelW, 18));
  m_editApn = new QLineEdit(this);
  m_editApn->setGeometry(editX, 161, editW, 21);
  m_checkApn = BoldCheck(QStringLiteral("Substitute the string \"<APN>\"\nin the set command "
                                        "+CGDCONT\nes. AT+CGDCONT=1,\"IP\",\"<APN>\""),
                         this, QRect(20, 190, W - 20, 40));

  BoldLabel(QStringLiteral("My Phone\nNumber"), this, QRect(10, 260, labelW, 36));
  m_editMyNum = new QLineEdit(this);
  m_editMyNum->setGeometry(editX, 267, editW, 21);
  m_checkMyNum = BoldCheck(
      QStringLiteral("Substitute the string \"<MyNum>\"\nin the command +CMGS\n"
                     "es. AT+CMGS=\"<MyNum>\""),
      this, QRect(20, 298, W - 30, 48));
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

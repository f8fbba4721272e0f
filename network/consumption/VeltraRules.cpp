/*
 * Edits the consumption rules one at a time over a table of records. Select shows a record and
 * sets the rule id; Save builds the set command from the form, sends it through the window's
 * module, and on success copies the sent values back into the selected record. The enabled flag,
 * service code and action are kept in the editor beside the controls, and ReadForm copies these
 * members rather than the radios. So the order is Select, then WriteRule, then ReadForm.
 */
#include "VeltraRules.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

#include "ConsumeCommands.h"
#include "ConsumeParse.h"
#include "VeltraDlg.h"

namespace {

QLineEdit* DigitsEdit(QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
  return e;
}

}  // namespace

CVeltraSingleRule::CVeltraSingleRule(CVeltraTabRuleDlg* owner, QWidget* parent)
    : QWidget(parent), m_owner(owner) {
  auto* enableBox = new QGroupBox(QStringLiteral("Enabling/Disabling"), this);
  m_radioEnabled = new QRadioButton(QStringLiteral("Rule Is Enabled"), enableBox);
  m_radioDisabled = new QRadioButton(QStringLiteral("Rule Is NOT Enabled"), enableBox);
  auto* enableLayout = new QVBoxLayout(enableBox);
  enableLayout->addWidget(m_radioEnabled);
  enableLayout->addWidget(m_radioDisabled);

  auto* serviceBox = new QGroupBox(QStringLiteral("Service Type"), this);
  // Radio buttons exclude each other within one parent, so the separate boxes give three
  // independent choices without button groups.
  m_radioSms = new QRadioButton(QStringLiteral("SMS"), serviceBox);
  m_radioCall = new QRadioButton(QStringLiteral("Call"), serviceBox);
  m_radioIp = new QRadioButton(QStringLiteral("IP"), serviceBox);
  m_checkHeader = new QCheckBox(QStringLiteral("IP with Header"), serviceBox);
  auto* serviceLayout = new QGridLayout(serviceBox);
  serviceLayout->addWidget(m_radioSms, 0, 0);
  serviceLayout->addWidget(m_radioCall, 1, 0);
  serviceLayout->addWidget(m_radioIp, 2, 0);
  serviceLayout->addWidget(m_checkHeader, 2, 1);

  auto* itemBox = new QGroupBox(QStringLiteral("Monitored Item"), this);
  m_radioSent = new QRadioButton(QStringLiteral("Sent"), itemBox);
  m_radioReceived = new QRadioButton(QStringLiteral("Received"), itemBox);
  m_radioTotal = new QRadioButton(QStringLiteral("Total"), itemBox);
  auto* itemLayout = new QVBoxLayout(itemBox);
  itemLayout->addWidget(m_radioSent);
  itemLayout->addWidget(m_radioReceived);
  itemLayout->addWidget(m_radioTotal);

  auto* actionBox = new QGroupBox(QStringLiteral("Trigger Action"), this);
  m_comboAction = new QComboBox(actionBox);
  for (int a = 1; a <= kConsumeActions; ++a) m_comboAction->addItem(QStringLiteral("ACTION %1").arg(a));
  m_comboAction->setMaxVisibleItems(kConsumeActions);  // the whole list, no scrolling
  m_comboAction->setCurrentIndex(-1);
  auto* actionLayout = new QVBoxLayout(actionBox);
  actionLayout->addWidget(m_comboAction);
  actionLayout->addStretch(1);

  auto* thresholdBox = new QGroupBox(QStringLiteral("Threshold Value Trigger"), this);
  m_editThreshold = DigitsEdit(thresholdBox);
  (new QVBoxLayout(thresholdBox))->addWidget(m_editThreshold);
  auto* durationBox = new QGroupBox(QStringLiteral("Threshold Value Duration"), this);
  m_editDuration = DigitsEdit(durationBox);
  (new QVBoxLayout(durationBox))->addWidget(m_editDuration);

  m_btnSave = new QPushButton(QStringLiteral("Save"), this);
  m_btnSave->setAutoDefault(false);

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(10, 10, 10, 10);
  grid->setSpacing(10);
  grid->addWidget(enableBox, 0, 0);
  grid->addWidget(serviceBox, 0, 1);
  grid->addWidget(itemBox, 1, 0);
  grid->addWidget(actionBox, 1, 1);
  grid->addWidget(thresholdBox, 2, 0);
  grid->addWidget(durationBox, 2, 1);
  grid->addWidget(m_btnSave, 3, 1, Qt::AlignRight);
  grid->setRowStretch(4, 1);

  // The form starts with IP, Total and "Rule Is NOT Enabled".
  m_radioIp->setChecked(true);
  m_radioTotal->setChecked(true);
  m_radioDisabled->setChecked(true);

  connect(m_btnSave, &QPushButton::clicked, this, [this] { OnBnClickedSave(); });
  // clicked comes from the user and not from setChecked, so ShowRule can set these radios without
  // running the handlers and sets m_nEnabled itself.
  connect(m_radioEnabled, &QRadioButton::clicked, this, [this] { OnBnClickedRuleEnabled(); });
  connect(m_radioDisabled, &QRadioButton::clicked, this, [this] { OnBnClickedRuleDisabled(); });
}

void CVeltraSingleRule::ShowRule(ConsumeRule rule) {
  // Actions count from 1 and the list from 0: action 3 selects entry 2, and 0 or a number above
  // kConsumeActions selects nothing.
  m_comboAction->setCurrentIndex(rule.action >= 1 && rule.action <= kConsumeActions ? rule.action - 1 : -1);
  m_editDuration->setText(QString::number(rule.duration));
  m_editThreshold->setText(QString::number(rule.threshold));
  // Kept as read: WriteRule sends this member, and a click on one of the two radios is what
  // replaces it before another rule is shown.
  m_nEnabled = rule.enabled;
  (rule.enabled == 1 ? m_radioEnabled : m_radioDisabled)->setChecked(true);
  m_nServiceCode = rule.serviceCode;
  // One service code stands for type, item and header together. A type or item not matched below
  // shows as IP or Total.
  const ServiceChoice c = ServiceChoiceFor(rule.serviceCode);
  (c.type == kServiceSms ? m_radioSms : c.type == kServiceCall ? m_radioCall : m_radioIp)->setChecked(true);
  (c.item == kItemSent ? m_radioSent : c.item == kItemReceived ? m_radioReceived : m_radioTotal)
      ->setChecked(true);
  // withHeader may hold nothing; the box then keeps the state the previous rule left.
  if (c.withHeader) m_checkHeader->setChecked(*c.withHeader);
}

// Turns the radios and the header box into a service code and rejects nothing. The code is also
// stored in m_nServiceCode, where ReadForm finds it after the save.
int CVeltraSingleRule::CheckForm() {
  const int type = m_radioSms->isChecked() ? kServiceSms : m_radioCall->isChecked() ? kServiceCall : kServiceIp;
  const int item = m_radioSent->isChecked() ? kItemSent : m_radioReceived->isChecked() ? kItemReceived : kItemTotal;
  return m_nServiceCode = ServiceCode(type, item, m_checkHeader->isChecked());
}

bool CVeltraSingleRule::WriteRule() {
  m_nAction = m_comboAction->currentIndex() + 1;  // 0 with nothing selected
  const std::string command =
      ConsumeCfgSetCommand(m_nRuleId, CheckForm(), m_nEnabled, m_editDuration->text().toStdString(),
                           m_editThreshold->text().toStdString(), m_nAction);
  return m_owner->Owner()->Module().WriteRule(command);
}

// Call it only after WriteRule succeeded, which set m_nAction and m_nServiceCode. The rule's id is
// left as it is.
void CVeltraSingleRule::ReadForm(ConsumeRule& rule) const {
  // What was sent: the action too when none was selected (0).
  rule.action = m_nAction;
  rule.serviceCode = m_nServiceCode;
  rule.enabled = m_nEnabled;
  rule.duration = LeadingNumber(m_editDuration->text().toStdString());
  rule.threshold = LeadingNumber(m_editThreshold->text().toStdString());
}

void CVeltraSingleRule::OnBnClickedSave() {
  m_btnSave->setEnabled(false);
  const bool ok = WriteRule();
  m_btnSave->setEnabled(true);
  // Select keeps m_nSelected and m_nRuleId in step, so the record updated is the rule that was
  // written: entry 1 for rule 2.
  if (ok) ReadForm(m_owner->m_Rules[static_cast<size_t>(m_owner->m_nSelected)]);
}

void CVeltraSingleRule::OnBnClickedRuleEnabled() {
  if (m_radioEnabled->isChecked()) m_nEnabled = 1;
}

void CVeltraSingleRule::OnBnClickedRuleDisabled() {
  if (m_radioDisabled->isChecked()) m_nEnabled = 0;
}

CVeltraTabRuleDlg::CVeltraTabRuleDlg(CVeltraDlg* owner)
    : CVeltraTabbedPage(owner, QStringLiteral("Rule"), kConsumeRules) {
  for (int r = 0; r < kConsumeRules; ++r) m_Rules[static_cast<size_t>(r)].ruleId = r + 1;
  m_Editor = new CVeltraSingleRule(this, EditorFrame());
  SetEditor(m_Editor);
  m_nSelected = 0;
  // The editor's rule id is set along with the selection, so the two agree on rule 1 before the
  // first Select.
  m_Editor->m_nRuleId = 1;
}

void CVeltraTabRuleDlg::Select(int k) {
  if (k < 0 || k >= kConsumeRules) return;
  m_nSelected = k;
  // ShowRule does not take the id from the record, so it is set here; without it Save would write
  // the rule selected before.
  m_Editor->m_nRuleId = k + 1;
  m_Editor->ShowRule(m_Rules[static_cast<size_t>(k)]);
}

/*
 * Edits the alert actions one at a time: the page holds a table of records, and a single form
 * shows the selected one. Select hands a record to ShowAction, which fills the form. Save goes the
 * other way: Form takes a snapshot, the module writes it, and ReadForm copies it back into the
 * table only when the module took it. The action number and kind stay in the form object between
 * those steps, so ReadForm depends on a WriteAction that has just succeeded.
 */
#include "VeltraActions.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

#include "CommandText.h"
#include "VeltraDlg.h"

namespace {

// Module traffic is Latin-1, one byte a character.
std::string Bytes(const QString& s) { return s.toLatin1().toStdString(); }
// The size is passed along, so a zero byte inside the text does not end it early.
QString Text(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }

// Unchecks every button of an exclusive group.
void UncheckAll(QButtonGroup* group) {
  // An exclusive group keeps its checked button checked, so setChecked(false) on it would have no
  // effect; exclusivity is lifted for the loop and put back for the next click.
  group->setExclusive(false);
  for (QAbstractButton* b : group->buttons()) b->setChecked(false);
  group->setExclusive(true);
}

}  // namespace

CVeltraSingleAction::CVeltraSingleAction(CVeltraTabAction* owner, QWidget* parent)
    : QWidget(parent), m_owner(owner) {
  auto* enableBox = new QGroupBox(QStringLiteral("Enabling/Disabling"), this);
  m_radioNotEnabled = new QRadioButton(QStringLiteral("Action Is NOT Enabled"), enableBox);
  m_radioEnabled = new QRadioButton(QStringLiteral("Action Is Enabled"), enableBox);
  auto* enableLayout = new QHBoxLayout(enableBox);
  enableLayout->addWidget(m_radioNotEnabled);
  enableLayout->addWidget(m_radioEnabled);
  enableLayout->addStretch(1);
  m_enabledGroup = new QButtonGroup(this);
  m_enabledGroup->addButton(m_radioNotEnabled);
  m_enabledGroup->addButton(m_radioEnabled);

  auto* actionBox = new QGroupBox(QStringLiteral("Action"), this);
  m_radioBlock = new QRadioButton(QStringLiteral("Block Service"), actionBox);
  m_radioUnblock = new QRadioButton(QStringLiteral("Unblock Service"), actionBox);
  m_comboService = new QComboBox(actionBox);
  for (const char* name : kServiceNames) m_comboService->addItem(QString::fromLatin1(name));
  m_comboService->setMaxVisibleItems(static_cast<int>(kServiceNames.size()));
  m_comboService->setCurrentIndex(-1);
  m_radioSms = new QRadioButton(QStringLiteral("Alert via SMS"), actionBox);
  auto* telLabel = new QLabel(QStringLiteral("Tel Nbr:"), actionBox);
  m_editTelNbr = new QLineEdit(actionBox);
  m_radioTcp = new QRadioButton(QStringLiteral("Alert via TCP"), actionBox);
  auto* addressLabel = new QLabel(QStringLiteral("IP Address:"), actionBox);
  m_editAddress = new QLineEdit(actionBox);
  // Every part may be empty, so a half-typed address such as "10.0." is accepted; this limits the
  // characters and the shape while typing, not the value of a part.
  m_editAddress->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("[0-9]{0,3}(\\.[0-9]{0,3}){0,3}")), m_editAddress));
  m_editAddress->setPlaceholderText(QStringLiteral("0.0.0.0"));
  auto* portLabel = new QLabel(QStringLiteral("Port:"), actionBox);
  m_editPort = new QLineEdit(actionBox);
  m_editPort->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), m_editPort));
  m_editPort->setMaximumWidth(m_editPort->fontMetrics().horizontalAdvance(QStringLiteral("000000000")));
  auto* textLabel = new QLabel(QStringLiteral("Alerting Text:"), actionBox);
  m_editText = new QPlainTextEdit(actionBox);
  m_editText->setTabChangesFocus(true);
  m_editText->setFixedHeight(m_editText->fontMetrics().lineSpacing() * 3 + 12);
  m_kindGroup = new QButtonGroup(this);
  for (QRadioButton* r : {m_radioBlock, m_radioUnblock, m_radioSms, m_radioTcp}) m_kindGroup->addButton(r);

  auto* action = new QGridLayout(actionBox);
  action->setHorizontalSpacing(10);
  action->addWidget(m_radioBlock, 0, 0);
  action->addWidget(m_radioUnblock, 0, 1);
  action->addWidget(m_comboService, 0, 2, 1, 3);
  action->addWidget(m_radioSms, 1, 0);
  action->addWidget(telLabel, 1, 1, Qt::AlignRight);
  action->addWidget(m_editTelNbr, 1, 2, 1, 3);
  action->addWidget(m_radioTcp, 2, 0);
  action->addWidget(addressLabel, 2, 1, Qt::AlignRight);
  action->addWidget(m_editAddress, 2, 2);
  action->addWidget(portLabel, 2, 3, Qt::AlignRight);
  action->addWidget(m_editPort, 2, 4);
  action->addWidget(textLabel, 3, 0, Qt::AlignTop);
  action->addWidget(m_editText, 3, 1, 1, 4);
  action->setColumnStretch(2, 1);

  m_btnSave = new QPushButton(QStringLiteral("Save"), this);
  m_btnSave->setAutoDefault(false);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(10, 10, 10, 10);
  root->setSpacing(10);
  root->addWidget(enableBox);
  root->addWidget(actionBox);
  root->addStretch(1);
  root->addWidget(m_btnSave, 0, Qt::AlignRight);

  connect(m_btnSave, &QPushButton::clicked, this, [this] { OnBnClickedSave(); });
  ClearForm();
}

// Only the controls are emptied; m_nKind, m_nActionNumber and the enabled state that
// EnableTcpControls set stay as they are.
void CVeltraSingleAction::ClearForm() {
  UncheckAll(m_kindGroup);
  UncheckAll(m_enabledGroup);
  m_comboService->setCurrentIndex(-1);
  m_editTelNbr->clear();
  m_editText->clear();
  m_editPort->clear();
  m_editAddress->clear();
}

void CVeltraSingleAction::ShowAction(ConsumeAction action) {
  // Cleared first, since each kind fills only its own fields: after a TCP action, an SMS action
  // would otherwise still show the old address and port.
  ClearForm();
  m_nActionNumber = action.number;
  m_nKind = action.kind;
  (action.enabled != 0 ? m_radioEnabled : m_radioNotEnabled)->setChecked(true);
  switch (action.kind) {
    case kActionBlock:
      (action.block != 0 ? m_radioBlock : m_radioUnblock)->setChecked(true);
      // Services count from 1 and the list from 0: service 3 selects entry 2, while 0 or a number
      // past the list selects nothing.
      m_comboService->setCurrentIndex(
          action.service >= 1 && action.service <= static_cast<int>(kServiceNames.size()) ? action.service - 1 : -1);
      break;
    case kActionSms:
      m_radioSms->setChecked(true);
      m_editTelNbr->setText(Text(action.telephoneNumber));
      m_editText->setPlainText(Text(action.smsText));
      break;
    case kActionTcp:
      m_radioTcp->setChecked(true);
      m_editText->setPlainText(Text(action.tcpText));
      m_editPort->setText(Text(action.port));
      m_editAddress->setText(Text(action.address));
      break;
    default:
      break;  // no kind radio checked
  }
}

ActionForm CVeltraSingleAction::Form() const {
  ActionForm f;
  f.number = m_nActionNumber;
  f.enabled = m_radioEnabled->isChecked();
  // With no radio checked, as after ShowAction met a kind it does not know, the choice is
  // kChoiceNone.
  f.choice = m_radioBlock->isChecked()     ? kChoiceBlock
             : m_radioUnblock->isChecked() ? kChoiceUnblock
             : m_radioSms->isChecked()     ? kChoiceSms
             : m_radioTcp->isChecked()     ? kChoiceTcp
                                           : kChoiceNone;
  f.serviceIndex = m_comboService->currentIndex();
  f.telephoneNumber = Bytes(m_editTelNbr->text());
  f.text = Bytes(m_editText->toPlainText());
  // Looked up in the UTF-16 text, because toLatin1 has already replaced characters it cannot hold
  // and the bytes above no longer show which they were.
  f.numberNonLatin1 = FirstNonLatin1(m_editTelNbr->text().toStdU16String());
  f.textNonLatin1 = FirstNonLatin1(m_editText->toPlainText().toStdU16String());
  f.address = Bytes(m_editAddress->text());
  f.port = Bytes(m_editPort->text());
  return f;
}

// The kind comes back in a local and reaches m_nKind only on success, so a refused save leaves the
// kind of the shown record in place.
bool CVeltraSingleAction::WriteAction() {
  int kind = kActionNone;
  if (!m_owner->Owner()->Module().WriteAction(Form(), &kind)) return false;
  m_nKind = kind;
  return true;
}

// Valid only after WriteAction returned true, because m_nKind picks the fields to copy. Fields of
// the other kinds keep their old values: saving an SMS action leaves the record's address and port
// alone.
void CVeltraSingleAction::ReadForm(ConsumeAction& a) const {
  // The record becomes what was written, so the editor shows it again until
  // the next read.
  const ActionForm f = Form();
  a.number = m_nActionNumber;
  a.kind = m_nKind;
  a.enabled = f.enabled ? 1 : 0;
  switch (m_nKind) {
    case kActionBlock:
      a.block = f.choice == kChoiceBlock ? 1 : 0;
      // The reverse of ShowAction: entry 2 becomes service 3, and no selection (-1) becomes 0.
      a.service = f.serviceIndex + 1;
      break;
    case kActionSms:
      a.telephoneNumber = f.telephoneNumber;
      a.smsText = f.text;
      break;
    case kActionTcp:
      a.tcpText = f.text;
      a.address = f.address;
      a.port = f.port;
      break;
    default:
      break;
  }
}

void CVeltraSingleAction::OnBnClickedSave() {
  // Save is off while the exchange runs, so it cannot be pressed again before WriteAction returns.
  m_btnSave->setEnabled(false);
  const bool ok = WriteAction();
  m_btnSave->setEnabled(true);
  if (ok) ReadForm(m_owner->m_Actions[static_cast<size_t>(m_owner->m_nSelected)]);
}

CVeltraTabAction::CVeltraTabAction(CVeltraDlg* owner)
    : CVeltraTabbedPage(owner, QStringLiteral("Action"), kConsumeActions) {
  // Numbered here, since ShowAction takes the action number from the record: entry 0 is action 1
  // even before any settings read.
  for (int a = 0; a < kConsumeActions; ++a) m_Actions[static_cast<size_t>(a)].number = a + 1;
  m_Editor = new CVeltraSingleAction(this, EditorFrame());
  SetEditor(m_Editor);
  Refresh();
}

void CVeltraTabAction::Select(int k) {
  // An index outside the table changes neither the selection nor the form.
  if (k < 0 || k >= kConsumeActions) return;
  m_nSelected = k;
  m_Editor->ShowAction(m_Actions[static_cast<size_t>(k)]);
}

// The text box is left out because SMS uses it too. ShowAction can still check the TCP radio while
// it is disabled, so a stored TCP action stays visible.
void CVeltraTabAction::EnableTcpControls() {
  const bool on = m_bTcpAllowed != 0;
  m_Editor->m_radioTcp->setEnabled(on);
  m_Editor->m_editAddress->setEnabled(on);
  m_Editor->m_editPort->setEnabled(on);
}

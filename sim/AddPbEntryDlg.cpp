#include "AddPbEntryDlg.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "PhoneNumber.h"
#include "Phonebook.h"

static void InitEntryResources() { Q_INIT_RESOURCE(sim); }

namespace {
constexpr int kNumberMax = 20;
}

CAddPbEntryDlg::CAddPbEntryDlg(QWidget* owner, Notifier notify) : QDialog(owner), m_notify(std::move(notify)) {
  InitEntryResources();
  setObjectName(QStringLiteral("CAddPbEntryDlg"));
  setWindowTitle(QStringLiteral("Add Entry"));
  setModal(true);
  setStyleSheet(QStringLiteral(
      "QGroupBox { border: 1px solid #7a96b8; border-radius: 4px; margin-top: 0.8em; padding-top: 0.4em; }"
      "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; background-color: white; }"));

  m_grpName = new QGroupBox(QStringLiteral("Text associated"), this);
  m_wndName = new QLineEdit(m_grpName);
  m_wndName->setObjectName(QStringLiteral("m_wndName"));
  m_wndName->setMaxLength(static_cast<int>(kPbNameMax));
  // What the list shows and the command can carry.
  m_wndName->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9 _]*")), m_wndName));
  auto* nameLayout = new QVBoxLayout(m_grpName);
  nameLayout->setContentsMargins(12, 8, 12, 8);
  nameLayout->addWidget(m_wndName);

  m_grpNumber = new QGroupBox(QStringLiteral("Telephone number"), this);
  m_wndNumber = new QLineEdit(m_grpNumber);
  m_wndNumber->setObjectName(QStringLiteral("m_wndNumber"));
  m_wndNumber->setMaxLength(kNumberMax);
  auto* numberLayout = new QVBoxLayout(m_grpNumber);
  numberLayout->setContentsMargins(12, 8, 12, 8);
  numberLayout->addWidget(m_wndNumber);

  m_btnOk = new QPushButton(QStringLiteral("OK"), this);
  m_btnOk->setObjectName(QStringLiteral("m_btnOk"));
  m_btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  m_btnCancel->setObjectName(QStringLiteral("m_btnCancel"));
  QFont bold = font();
  bold.setBold(true);
  for (QPushButton* b : {m_btnOk, m_btnCancel}) {
    b->setFont(bold);
    b->setMinimumWidth(80);
  }
  m_btnOk->setDefault(true);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_btnOk);
  buttons->addStretch(1);
  buttons->addWidget(m_btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 8, 10, 10);
  layout->setSpacing(8);
  layout->addWidget(m_grpName);
  layout->addWidget(m_grpNumber);
  layout->addStretch(1);
  layout->addLayout(buttons);
  ensurePolished();
  layout->activate();
  setFixedSize(minimumSizeHint().expandedTo(QSize(260, 220)));
  m_background.Load(QStringLiteral(":/sim/entry_background.svg"), size());

  connect(m_btnOk, &QPushButton::clicked, this, &CAddPbEntryDlg::OnOK);
  connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CAddPbEntryDlg::OnInitDialog() {
  m_initialised = true;
  if (m_bModify) {
    setWindowTitle(QStringLiteral("Modify Entry"));
    // A stored name may hold what the editor cannot write back (a comma, a
    // quote); the edit shows the name as OK will write it.
    std::string name;
    for (char c : m_strName)
      if (IsPhonebookNameValid(std::string_view(&c, 1))) name += c;
    m_wndName->setText(QString::fromLatin1(name.c_str()));
    m_wndNumber->setText(QString::fromLatin1(m_strNumber.c_str()));
  } else {
    setWindowTitle(QStringLiteral("Add Entry"));
    m_wndName->clear();
    m_wndNumber->clear();
  }
  if (QWidget* owner = parentWidget()) {
    const QRect o = owner->frameGeometry();
    move(o.left() + (o.width() - frameGeometry().width()) / 2, o.top() + (o.height() - frameGeometry().height()) / 2);
  }
  m_wndName->setFocus();
}

void CAddPbEntryDlg::showEvent(QShowEvent* event) {
  if (!m_initialised) OnInitDialog();
  QDialog::showEvent(event);
}

void CAddPbEntryDlg::OnOK() {
  const std::string name = m_wndName->text().toLatin1().toStdString();
  // Blanks and dashes people type between the digits are not stored.
  const std::string number = WithoutSeparators(m_wndNumber->text().toLatin1().toStdString());
  if (!IsPhoneNumberValid(number)) {
    if (m_notify) m_notify("The telephone number must not have letters");
    return;
  }
  if (!IsPhonebookNameValid(name)) {
    if (m_notify) m_notify("The name may hold only letters, digits, blanks and underscores (at most 14)");
    return;
  }
  m_strNewName = name;
  m_strNewNumber = number;
  accept();
}

void CAddPbEntryDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  m_background.OnEraseBkgnd(p);
}

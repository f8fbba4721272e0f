/*
 * Builds a modal-style form with two editable combo boxes and takes its result from their visible
 * text, not from the selected index. The constructor fills the boxes and wires the buttons; OK
 * runs the overridden accept, which trims and checks both texts before storing them. The stored
 * port and speed stay empty until a choice has passed, so callers read them after the dialog was
 * accepted.
 */
#include "ReflashDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "PlainText.h"
#include "ReflashHandOver.h"
#include "ToolDialogLook.h"

CReflashDlg::CReflashDlg(QWidget* owner, const std::vector<std::string>& ports, int selectedPort,
                         const std::string& currentSpeed)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("CReflashDlg"));
  setWindowTitle(QStringLiteral("Reflash Module"));

  QFont buttonFont(QStringLiteral("Arial"));
  buttonFont.setPixelSize(14);
  buttonFont.setBold(true);
  QFont labelFont = font();
  labelFont.setBold(true);

  m_lblPort = new QLabel(QStringLiteral("Com Port:"), this);
  m_lblPort->setObjectName(QStringLiteral("m_lblPort"));
  m_lblPort->setFont(labelFont);
  m_lblSpeed = new QLabel(QStringLiteral("Baud Rate:"), this);
  m_lblSpeed->setObjectName(QStringLiteral("m_lblSpeed"));
  m_lblSpeed->setFont(labelFont);

  // The ports come sorted; the speeds keep their order.
  m_cmbPort = new QComboBox(this);
  m_cmbPort->setObjectName(QStringLiteral("m_cmbPort"));
  m_cmbPort->setEditable(true);
  // Typed text stays in the edit line only; Enter must not add it to the list of offered ports.
  m_cmbPort->setInsertPolicy(QComboBox::NoInsert);
  m_cmbPort->setMinimumContentsLength(16);
  for (const std::string& p : ports) m_cmbPort->addItem(QString::fromLocal8Bit(p.c_str()));
  // An index out of range selects the nearest end. The empty list is skipped because the upper
  // limit would be -1, below the lower one, which std::clamp does not allow.
  if (!ports.empty()) m_cmbPort->setCurrentIndex(std::clamp(selectedPort, 0, static_cast<int>(ports.size()) - 1));

  m_cmbSpeed = new QComboBox(this);
  m_cmbSpeed->setObjectName(QStringLiteral("m_cmbSpeed"));
  m_cmbSpeed->setEditable(true);
  m_cmbSpeed->setInsertPolicy(QComboBox::NoInsert);
  for (const std::string& s : ReflashSpeeds()) m_cmbSpeed->addItem(QString::fromStdString(s));
  // No entry fits the speed: nothing is selected and the box stays empty.
  m_cmbSpeed->setCurrentIndex(ReflashSpeedIndex(ReflashSpeeds(), currentSpeed));
  // For example, "9600" begins none of the offered speeds, so the index is -1; the user can still
  // type it.
  if (m_cmbSpeed->currentIndex() < 0) m_cmbSpeed->setEditText(QString());

  auto button = [&](const char* text, const char* name) {
    auto* b = new QPushButton(QString::fromLatin1(text), this);
    b->setObjectName(QLatin1String(name));
    b->setFont(buttonFont);
    b->setStyleSheet(QStringLiteral("QPushButton { background-color: rgb(234,242,254); padding: 4px 14px; }"));
    return b;
  };
  m_btnOk = button("OK", "m_btnOk");
  m_btnOk->setDefault(true);
  m_btnCancel = button("Cancel", "m_btnCancel");
  // Without this, Cancel would become the default button on gaining focus, and Enter would no
  // longer mean OK.
  m_btnCancel->setAutoDefault(false);

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(10);
  grid->addWidget(m_lblPort, 0, 0);
  grid->addWidget(m_cmbPort, 0, 1);
  grid->addWidget(m_lblSpeed, 1, 0);
  grid->addWidget(m_cmbSpeed, 1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(m_btnOk);
  buttons->addWidget(m_btnCancel);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(16, 16, 16, 12);
  root->setSpacing(16);
  root->addLayout(grid);
  root->addLayout(buttons);
  layout()->setSizeConstraint(QLayout::SetFixedSize);

  connect(m_btnOk, &QPushButton::clicked, this, &CReflashDlg::accept);
  connect(m_btnCancel, &QPushButton::clicked, this, &CReflashDlg::reject);
}

void CReflashDlg::accept() {
  // Blanks around the text are dropped, those inside are refused: " ttyUSB0 " passes as "ttyUSB0",
  // "tty USB0" does not. The local 8-bit encoding matches the one used to fill the box.
  const std::string port = m_cmbPort->currentText().trimmed().toLocal8Bit().toStdString();
  const std::string speed = m_cmbSpeed->currentText().trimmed().toStdString();
  const std::string refusal = CheckReflashChoice(port, speed);
  if (!refusal.empty()) {
    if (notify)
      notify(refusal);
    else
      ShowPlainBox(this, QMessageBox::Warning, windowTitle(), QString::fromStdString(refusal));
    // The base accept is not reached, so the window stays open with the typed texts for
    // correction.
    return;
  }
  // Stored before the base call, which emits accepted: a slot on that signal already reads the new
  // values.
  m_strPort = port;
  m_strSpeed = speed;
  QDialog::accept();
}

void CReflashDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintToolFace(p, rect());
}

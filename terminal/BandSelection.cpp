#include "BandSelection.h"

#include <QCloseEvent>
#include <QIcon>
#include <QPushButton>

#include "ToolDialogLook.h"

CBandSelection::CBandSelection(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("CBandSelection"));
  setWindowTitle(QStringLiteral("Band Selection"));
  setWindowIcon(QIcon(QStringLiteral(":/terminal/terminal_icon.svg")));
  setAttribute(Qt::WA_DeleteOnClose);
  // Shown without waiting, yet every other window of the program is
  // blocked until it closes.
  setWindowModality(Qt::ApplicationModal);
  setFixedSize(Dx(311), Dy(181));
  m_btnOk = new QPushButton(QStringLiteral("OK"), this);
  m_btnOk->setObjectName(QStringLiteral("m_btnOk"));
  m_btnOk->setDefault(true);
  m_btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  m_btnCancel->setObjectName(QStringLiteral("m_btnCancel"));
  m_btnCancel->setAutoDefault(false);
  // The template's places, right and bottom edges kept; a larger font makes
  // the buttons larger rather than cutting their texts.
  QSize button(Dx(50), Dy(14));
  button = button.expandedTo(m_btnOk->sizeHint()).expandedTo(m_btnCancel->sizeHint());
  const int right = Dx(254 + 50), bottom = Dy(160 + 14);
  m_btnCancel->setGeometry(right - button.width(), bottom - button.height(), button.width(), button.height());
  m_btnOk->setGeometry(m_btnCancel->x() - Dx(5) - button.width(), m_btnCancel->y(), button.width(),
                       button.height());
  connect(m_btnOk, &QPushButton::clicked, this, [this] { close(); });
  // Cancel does nothing: only OK and the close box end the window.
}

void CBandSelection::closeEvent(QCloseEvent* e) { e->accept(); }

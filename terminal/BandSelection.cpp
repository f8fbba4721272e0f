#include "BandSelection.h"

#include <QCloseEvent>
#include <QIcon>
#include <QPushButton>

namespace {

int Dx(int dlu) { return dlu * 3 / 2; }
int Dy(int dlu) { return dlu * 13 / 8; }

}  // namespace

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
  m_btnOk->setGeometry(Dx(199), Dy(160), Dx(50), Dy(14));
  m_btnOk->setDefault(true);
  m_btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  m_btnCancel->setObjectName(QStringLiteral("m_btnCancel"));
  m_btnCancel->setGeometry(Dx(254), Dy(160), Dx(50), Dy(14));
  m_btnCancel->setAutoDefault(false);
  connect(m_btnOk, &QPushButton::clicked, this, [this] { close(); });
  // Cancel does nothing: only OK and the close box end the window.
}

void CBandSelection::closeEvent(QCloseEvent* e) { e->accept(); }

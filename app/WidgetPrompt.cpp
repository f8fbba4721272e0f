#include "WidgetPrompt.h"

#include <QMessageBox>

void CWidgetPrompt::Warn(const std::string& text) {
  QMessageBox::warning(m_parent, "Quillon", QString::fromStdString(text));
}

void CWidgetPrompt::Inform(const std::string& text) {
  QMessageBox box(QMessageBox::NoIcon, "Quillon", QString::fromStdString(text), QMessageBox::Ok,
                  m_parent);
  box.exec();
}

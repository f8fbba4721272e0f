/*
 * Shows each text in a box or notice over the widget last given to SetParent;
 * QString::fromStdString reads the text as UTF-8.
 */
#include "WidgetPrompt.h"

#include "PlainText.h"

void CWidgetPrompt::Warn(const std::string& text) {
  ShowPlainBox(m_parent, QMessageBox::Warning, QStringLiteral("Quillon"), QString::fromStdString(text));
}

void CWidgetPrompt::Inform(const std::string& text) {
  ShowPlainBox(m_parent, QMessageBox::NoIcon, QStringLiteral("Quillon"), QString::fromStdString(text));
}

void CWidgetPrompt::WarnWithoutWaiting(const std::string& text) {
  ShowPlainNotice(m_parent, QMessageBox::Warning, QStringLiteral("Quillon"), QString::fromStdString(text));
}

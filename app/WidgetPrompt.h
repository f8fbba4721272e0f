/*
 * Implements IUserPrompt with Qt boxes over a replaceable parent widget.
 */
#pragma once
// Message boxes on screen.

#include <QPointer>
#include <QWidget>

#include "UserPrompt.h"

class CWidgetPrompt final : public IUserPrompt {
 public:
  void SetParent(QWidget* parent) { m_parent = parent; }
  void Warn(const std::string& text) override;
  void Inform(const std::string& text) override;
  void WarnWithoutWaiting(const std::string& text) override;

 private:
  // Becomes null by itself when the widget is destroyed.
  QPointer<QWidget> m_parent;
};

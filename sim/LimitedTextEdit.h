#pragma once
// A plain-text edit that holds at most a given number of UTF-16 units: what
// is typed or pasted beyond it is cut off, without splitting a surrogate
// pair (an SMS carries 160 GSM characters or 70 UCS2 units).

#include <QPlainTextEdit>

class CLimitedTextEdit : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit CLimitedTextEdit(int maxUnits, QWidget* parent = nullptr);
  int MaxUnits() const { return m_maxUnits; }

 private:
  void Enforce();
  int m_maxUnits;
};

#pragma once
// A plain-text edit that holds at most a given length: what is typed or
// pasted beyond it is cut off, without splitting a surrogate pair or an
// escape pair. An SMS carries 160 septets in the GSM 7-bit alphabet (a
// character of its extension table takes two) or 70 UCS2 units.

#include <QPlainTextEdit>

class CLimitedTextEdit : public QPlainTextEdit {
  Q_OBJECT
 public:
  // What the length counts.
  enum Unit { kUtf16Units, kSeptets };
  explicit CLimitedTextEdit(int maxLength, QWidget* parent = nullptr, Unit unit = kUtf16Units);
  int MaxLength() const { return m_maxLength; }
  // The text's length in the edit's unit.
  int Length() const;

 private:
  void Enforce();
  int m_maxLength;
  Unit m_unit;
};

#pragma once
// Labels, check boxes and radio buttons that sit on a window's background
// picture without a box of their own.

#include <QCheckBox>
#include <QRadioButton>

#include "PlainText.h"

// Check box that paints no background: the parent's picture shows through.
class CTransparentCheckBox : public QCheckBox {
  Q_OBJECT
 public:
  explicit CTransparentCheckBox(const QString& text = {}, QWidget* parent = nullptr);
};

// Radio button that paints no background.
class CTransparentRadioButton : public QRadioButton {
  Q_OBJECT
 public:
  explicit CTransparentRadioButton(const QString& text = {}, QWidget* parent = nullptr);
};

// Label that paints no background. Qt composes children over the parent's
// pixels, so a new text never leaves traces of the old one and a moved label
// shows what is under it now. Its text is plain text (PlainText.h).
class CTransparentCStatic : public CPlainLabel {
  Q_OBJECT
 public:
  explicit CTransparentCStatic(const QString& text = {}, QWidget* parent = nullptr);
};

// Label whose text (plain text) is drawn on white cells; the rest of the
// control shows the parent's background.
class CWhiteBkgndCStatic : public CPlainLabel {
  Q_OBJECT
 public:
  explicit CWhiteBkgndCStatic(const QString& text = {}, QWidget* parent = nullptr);
  // The area painted white behind the text, in widget coordinates.
  QRect TextCellRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

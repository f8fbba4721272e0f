#pragma once
// A button that is only its picture: the normal picture at rest, the lit one
// (QIcon::Active) while hovered or pressed, Qt's greyed one when disabled.
// Nothing is drawn around the picture, so a round picture keeps its
// transparent corners over the window's background in every state.

#include <QToolButton>

class CImageButton : public QToolButton {
  Q_OBJECT
 public:
  explicit CImageButton(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

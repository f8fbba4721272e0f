#pragma once
#include <QDialog>

// "About Quillon": icon, version text and OK.
class CAboutDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};

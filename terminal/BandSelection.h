#pragma once
// The Band Selection window that the terminal opens after the module listed
// its bands (the list itself is in the log panes). While it is open the
// terminal and the main window take no input; OK and the close box end it,
// Cancel and Esc do nothing. The window frees itself when it closes.

#include <QDialog>

class QPushButton;

class CBandSelection : public QDialog {
  Q_OBJECT
 public:
  explicit CBandSelection(QWidget* owner);

  QPushButton* OkButton() const { return m_btnOk; }
  QPushButton* CancelButton() const { return m_btnCancel; }

 public slots:
  void reject() override {}

 protected:
  // The close box ends the window (the dialog's own handling would ask
  // reject, which does nothing here).
  void closeEvent(QCloseEvent* e) override;

 private:
  QPushButton* m_btnOk = nullptr;
  QPushButton* m_btnCancel = nullptr;
};

#pragma once
// The Reflash Module window: the port and the speed the flashing tool will
// use. Both boxes take a typed text too; OK takes what they show, once it
// is a port without blanks or quotes and a speed of digits.

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;

class CReflashDlg : public QDialog {
  Q_OBJECT
 public:
  // ports: the entries of the port box and the one to select; speed: the
  // connection's speed, which selects the first entry that begins with it.
  CReflashDlg(QWidget* owner, const std::vector<std::string>& ports, int selectedPort,
              const std::string& currentSpeed);

  std::string Port() const { return m_strPort; }
  std::string Speed() const { return m_strSpeed; }

  QComboBox* PortBox() const { return m_cmbPort; }
  QComboBox* SpeedBox() const { return m_cmbSpeed; }
  QPushButton* OkButton() const { return m_btnOk; }
  QPushButton* CancelButton() const { return m_btnCancel; }
  // Where a refused choice is reported (a message box unless replaced).
  std::function<void(const std::string&)> notify;

 public slots:
  void accept() override;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QPushButton* m_btnOk = nullptr;
  QPushButton* m_btnCancel = nullptr;
  QComboBox* m_cmbPort = nullptr;
  QComboBox* m_cmbSpeed = nullptr;
  QLabel* m_lblPort = nullptr;
  QLabel* m_lblSpeed = nullptr;
  std::string m_strPort, m_strSpeed;
};

#pragma once
// The Text page of the SMS window: a number, a message and its coding
// ("GSM (7 Bit)" in text mode, or as a PDU on a Tarvex module; "UCS2 (16
// Bit)" always as a PDU), "Send msg" and a status line.

#include "SmsPage.h"
#include "SmsPdu.h"

class CLimitedTextEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CMfcPPtextSms : public CSmsPage {
  Q_OBJECT
 public:
  explicit CMfcPPtextSms(CMfcPropSheetLS* sheet, ISession& session, QWidget* parent = nullptr);

  QPushButton* ModuleButton() const override { return m_btnSendMsg; }
  QString Status() const;

  QLineEdit* m_wndNumber = nullptr;
  QRadioButton* m_btnGsm = nullptr;        // "GSM (7 Bit)"
  QRadioButton* m_btnUcs2 = nullptr;       // "UCS2 (16 Bit)"
  CLimitedTextEdit* m_wndText = nullptr;     // the 7-bit text, 160 characters
  CLimitedTextEdit* m_wndUnicode = nullptr;  // the UCS2 text, 70 units
  QLabel* m_wndStatus = nullptr;
  QPushButton* m_btnSendMsg = nullptr;     // "Send msg"
  QPushButton* m_btnClean = nullptr;       // "Clean"

 public slots:
  void OnSendMsg();
  void OnClean();
  void OnCodingScheme();

 private:
  void SetStatus(const QString& text);
  CSmsPdu m_pdu;
};

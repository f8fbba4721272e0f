#pragma once
// The PDU page of the SMS window, a workbench for SMS PDUs in hex: "Encode"
// builds an SMS-SUBMIT from a number and a text, "Decode" shows direction,
// number and text of the PDU above, "Send PDU" sends that PDU.

#include "SmsPage.h"
#include "SmsPdu.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

class CMfcPPPduSms : public CSmsPage {
  Q_OBJECT
 public:
  explicit CMfcPPPduSms(CMfcPropSheetLS* sheet, ISession& session, QWidget* parent = nullptr);

  QPushButton* ModuleButton() const override { return m_btnSendPdu; }

  QPlainTextEdit* m_wndEncoded = nullptr;  // the PDU in hex
  QPlainTextEdit* m_wndDecoded = nullptr;  // the message text
  QLineEdit* m_wndNumber = nullptr;        // "Phone nbr"
  QRadioButton* m_btnOutgoing = nullptr;
  QRadioButton* m_btnIncoming = nullptr;
  QPushButton* m_btnEncode = nullptr;
  QPushButton* m_btnDecode = nullptr;
  QPushButton* m_btnSendPdu = nullptr;
  QPushButton* m_btnCleanText = nullptr;

 public slots:
  void OnEncode();
  void OnDecode();
  void OnSendPdu();
  void OnCleanText();

 private:
  void ShowDecodedPdu();
  CSmsPdu m_pdu;
};

#pragma once
// The Inbox page of the SMS window: reads every message of the SIM store,
// lists index, number and date, shows the selected message's text and
// deletes the selected message on the SIM.

#include <vector>

#include "MyListCtrl.h"
#include "SmsInbox.h"
#include "SmsPage.h"
#include "SmsPdu.h"

class QPlainTextEdit;
class QPushButton;

class CMfcPPlistSms : public CSmsPage {
  Q_OBJECT
 public:
  explicit CMfcPPlistSms(CMfcPropSheetLS* sheet, ISession& session, QWidget* parent = nullptr);

  QPushButton* ModuleButton() const override { return m_btnGetInbox; }
  // Disconnect: no records, no rows, no selection, no text.
  void ClearInbox();

  const std::vector<SmsRecord>& Records() const { return m_records; }
  // The record of the selected row; -1 when no row is selected.
  int SelectedRecord() const { return m_nSelected; }

  CMyListCtrl* m_list = nullptr;           // "#", "Phone Number", "Date"
  QPlainTextEdit* m_wndMessage = nullptr;  // the selected message's text
  QPushButton* m_btnGetInbox = nullptr;    // "Get inbox"
  QPushButton* m_btnDelete = nullptr;      // "Delete"

 public slots:
  void OnGetInbox();
  void OnDelete();

 private:
  void OnSelectionChanged();
  void FillInboxList();
  // The read with its boxes; the caller holds the exchange guard.
  void ReadInbox(IAtLink* link);

  std::vector<SmsRecord> m_records;
  CSmsPdu m_pdu;
  int m_nSelected = -1;
};

#pragma once
// The SMS window: three pages (Inbox, Text, PDU) chosen from a page list
// down its left side. The main dialog creates it once, shows, hides and
// docks it, and hands it the channel; the pages reach the module only
// through the session service.

#include <QDialog>

#include <memory>

#include "BackgroundPainter.h"
#include "Clock.h"
#include "Session.h"

class CAtChannel;
class CMfcPPlistSms;
class CMfcPPtextSms;
class CMfcPPPduSms;
class CSmsPage;
class QListWidget;
class QStackedWidget;

class CMfcPropSheetLS : public QDialog {
  Q_OBJECT
 public:
  explicit CMfcPropSheetLS(ISession& session, QWidget* parent = nullptr);
  ~CMfcPropSheetLS() override;

  // Hands the channel (null: none) to the Inbox, Text and PDU pages.
  void SetChannel(const std::shared_ptr<CAtChannel>& channel);
  // Each page's module button ("Get inbox", "Send msg", "Send PDU") by the
  // connection state.
  void EnableModuleButtons(bool connected);
  // A connection opened (the session's channel) or closed (no channel, and
  // the inbox shows nothing).
  void SetConnectionState(bool connected);
  // The pauses between exchange steps; null: real time. Tests inject one.
  void SetPauseClock(IClock* clock);

  // The page shown: 0 Inbox, 1 Text, 2 PDU.
  void SetActivePage(int page);
  int ActivePage() const;

  CMfcPPlistSms* m_pInboxPage = nullptr;
  CMfcPPtextSms* m_pTextPage = nullptr;
  CMfcPPPduSms* m_pPduPage = nullptr;
  QListWidget* m_wndPageList = nullptr;
  QStackedWidget* m_wndPages = nullptr;

 signals:
  // The close box hid the window.
  void Closed();

 public slots:
  void OnClose();

 public:
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  ISession& m_session;
  CBackgroundPainter m_background;
};

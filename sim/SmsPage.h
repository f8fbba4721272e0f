#pragma once
// What the three pages of the SMS window share: the session, the channel the
// sheet hands them, the background picture, the busy flag of a press, and
// message boxes that show once the press's exchange is over, so that no box
// runs its event loop while the AT lock is held.

#include <QResizeEvent>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "AtChannelLink.h"
#include "BackgroundPainter.h"
#include "Clock.h"
#include "ModuleWait.h"
#include "Session.h"

class CAtChannel;
class CMfcPropSheetLS;
class QPushButton;

class CSmsPage : public QWidget {
  Q_OBJECT
 public:
  CSmsPage(CMfcPropSheetLS* sheet, ISession& session, QWidget* parent = nullptr);

  // The channel the pages use; kept without owning it (null: none).
  void SetChannel(const std::shared_ptr<CAtChannel>& channel);
  // The pauses between the steps of an exchange; null: real time.
  void SetPauseClock(IClock* clock) { m_clock = clock; }
  // The page's button that talks to the module.
  virtual QPushButton* ModuleButton() const = 0;

  bool Busy() const { return m_bBusy; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

  // The channel as a link for one exchange; null when there is none.
  std::unique_ptr<AtChannelLink> Link() const;
  bool NumericResults() { return m_session.Identity().numericResults; }
  bool TarvexModule() { return m_session.Identity().tarvexModule; }
  // A message box, shown when the press ends.
  Notifier Boxes();
  QFont ButtonFont() const;

  // One press of a button: refused while another runs (a box's event loop
  // can deliver a second press); the wait cursor for its length; the boxes
  // it queued show after it.
  class Press {
   public:
    explicit Press(CSmsPage& page);
    ~Press();
    Press(const Press&) = delete;
    Press& operator=(const Press&) = delete;
    bool Refused() const { return !m_entered; }

   private:
    CSmsPage& m_page;
    bool m_entered;
  };

  CMfcPropSheetLS* m_pSheet;
  ISession& m_session;
  std::weak_ptr<CAtChannel> m_pChannel;
  IClock* m_clock = nullptr;
  CBackgroundPainter m_background;
  bool m_bBusy = false;

 private:
  void ShowBoxes();
  std::vector<std::string> m_boxes;
};

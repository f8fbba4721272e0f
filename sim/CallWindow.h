#pragma once
// What the Calls window and the SIM phonebook window share: a list of
// phonebook entries, a number to call, the report line, and the call engine
// (Do call, Disconnect, the dial worker's reports). Each window owns one
// engine; the main window asks it to end a running call before another
// window shows, at Disconnect and at the end of the program.
//
// The window reaches the module only through the session service. Its own
// exchanges hold an ExchangeGuard; while a call runs it makes none (the dial
// worker has the channel, with the receive loop paused).

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

#include "AtChannelLink.h"
#include "BackgroundPainter.h"
#include "CallEngine.h"
#include "Clock.h"
#include "ModuleWait.h"
#include "Phonebook.h"
#include "Session.h"
#include "SimStatus.h"

class CMyListCtrl;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

class CCallWindow : public QDialog {
  Q_OBJECT
 public:
  ~CCallWindow() override;

  // The main window's steps: Get list and Do call by the connection state;
  // after Disconnect the list is emptied too.
  void EnableModuleButtons(bool connected);
  virtual void SetConnectionState(bool connected);
  // A call placed from this window is running.
  bool IsCallRunning() const { return m_bCallRunning; }
  // Hangs a running call up and waits for its worker (at most
  // kEndCallBoundMs); the end is taken at once. Nothing when no call runs.
  void EndCallAndWait();
  static constexpr uint32_t kEndCallBoundMs = 12000;

  // The pauses between the steps of the window's own exchanges, and the
  // clock of the dial worker's channel; null: real time. Tests inject them.
  void SetPauseClock(IClock* clock) { m_pauseClock = clock; }
  void SetWorkerClock(IClock* clock) { m_workerClock = clock; }

  // The call engine.
  void OnDoCall();
  // 0 dialled or handed to the running worker, 1 no number, 3 a number with
  // letters, -1 no channel, -2 channel not open, -3 "AT#DIALMODE=0" not
  // answered, -4 the worker could not be started.
  int DialNumber();
  void OnDisconnect();

  const std::string& Report() const { return m_strReport; }
  const std::vector<PbEntry>& Entries() const { return m_entries; }

  CMyListCtrl* m_list = nullptr;
  QLineEdit* m_wndNumber = nullptr;
  QPushButton* m_btnGetList = nullptr;
  QPushButton* m_btnDoCall = nullptr;
  QPushButton* m_btnDisconnect = nullptr;
  QLabel* m_wndReport = nullptr;
  QLabel* m_wndCaption = nullptr;        // above the list
  QLabel* m_wndNumberCaption = nullptr;  // beside the number

 signals:
  // The close box or Esc hid the window.
  void Closed();

 public:
  void reject() override;

 protected:
  CCallWindow(ISession& session, QWidget* parent);

  // The list's reader after a hang-up for the list (code 2): the same as
  // Get list with no call running.
  virtual void ReadList() = 0;
  // Get list during a call: the worker hangs up for the list, which is read
  // when the hang-up was answered.
  void ReadListDuringCall();
  // The SIM check variant of this window.
  virtual SimCheckVariant CheckVariant() const = 0;

  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

  // The controls both windows have, made by the constructor.
  QFont ButtonFont() const;
  QFont CaptionFont() const;
  // A button in the windows' style.
  QPushButton* NewButton(const QString& text, const char* name);
  // Lays the window out: the caption, the list and the report line over
  // bottom, which holds the number and the buttons; extraGap more between
  // the report line and bottom. The size is fixed to what the fonts need, at
  // least 400 x 400, and the background drawn for it.
  void LayOut(QGridLayout* bottom, int extraGap);
  void SetReport(const std::string& text);
  // The vector's entries as the list's rows, coloured.
  void FillEntryList();
  // The channel as a link for one exchange of the window; null without one.
  std::unique_ptr<AtChannelLink> Link();
  bool NumericResults() { return m_session.Identity().numericResults; }
  void Pause(uint32_t ms);
  void EchoToTerminal(const std::string& text);
  // A message box, shown when the handler's exchange is over.
  Notifier Boxes();

  // One handler: the wait cursor for its length, and what the user clicks
  // or types meanwhile is dropped (its waits for the module and for the
  // dial worker's hang-up block the thread); its boxes show after it, once
  // the exchange guard and the hold are given back. Nested handlers share
  // the outer's.
  class Press {
   public:
    explicit Press(CCallWindow& window);
    ~Press();
    Press(const Press&) = delete;
    Press& operator=(const Press&) = delete;

   private:
    CCallWindow& m_window;
  };

  ISession& m_session;
  std::vector<PbEntry> m_entries;
  std::string m_strReport;
  CBackgroundPainter m_background;
  bool m_bEntrySelected = false;  // the phonebook's picked row

 private:
  class Reporter;
  friend class Reporter;

  void StartCallCursor();
  void EndCallCursor();
  bool StartDialThread(const std::shared_ptr<CAtChannel>& channel, const std::string& number);
  // Asks the worker to hang up (for the list or for good) and takes its end.
  void EndCall(bool forList);
  // The worker's reports, queued to this window; stale ones are dropped.
  void OnCallAnswered(int callId);
  void OnCallGoesOn(int callId, const CallReport& report);
  void OnCallState(int callId, const CallReport& report);
  // The report line, the terminal's echo and the box of a call's end.
  void ShowCallEnd(const CallReport& report);
  void ShowBoxes();

  IClock* m_pauseClock = nullptr;
  IClock* m_workerClock = nullptr;
  bool m_bCallRunning = false;
  bool m_bPauseRaised = false;
  bool m_bCallCursor = false;
  int m_nCallId = 0;
  std::string m_strDialError;  // the module's refusal of AT#DIALMODE=0
  std::shared_ptr<CallSignals> m_signals;
  std::shared_ptr<Reporter> m_report;
  CDialThread m_dialThread;
  int m_nPressDepth = 0;
  std::shared_ptr<void> m_pressInput;  // the outer handler's hold on the user's input
  std::vector<std::string> m_boxes;
};

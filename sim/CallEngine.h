#pragma once
// The call engine of the Calls and SIM phonebook windows: the dial worker
// that places a voice call ("ATD<number>;") and watches it until it ends by
// itself, the user hangs up, the window wants the channel back for its list,
// or the cycles run out; the signals the window gives it; and the owner of
// its thread. Plain C++; the window reports to the user.
//
// The worker never takes g_serialLock: the window raises the receive pause
// under the lock before it starts the worker and lowers it at the worker's
// end report, and runs no exchange of its own while the call runs.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "AtLink.h"

// What the worker's reports say: its end report, and what ended while a
// call stays up (CallGoesOn).
enum CallEnd : int {
  kCallNoCarrier = 0,         // "NO CARRIER": the far end hung up
  kCallHungUp = 1,            // the hang-up was answered
  kCallHungUpForList = 2,     // the hang-up for the list was answered: read the list
  kCallHangUpFailed = 3,      // no "OK" to the hang-up within 5000 ms, or the channel closed
  kCallListHangUpFailed = 4,  // no "OK" to the hang-up for the list
  kCallEndedByModule = 5,     // BUSY, NO ANSWER, NO DIALTONE, ERROR, +CME ERROR: text says which
  kCallSimFailed = 6,         // the SIM check before a further number failed; detail = SimStatus
};

struct CallReport {
  int code = kCallNoCarrier;
  int detail = 0;    // the SimStatus for kCallSimFailed
  std::string text;  // the module's result for kCallEndedByModule
};

// How the worker reaches its window: from the worker's thread, handed over
// without waiting for the user-interface thread.
class ICallReport {
 public:
  virtual ~ICallReport() = default;
  // The module said "OK" to the dial.
  virtual void CallAnswered() = 0;
  // A further number was not dialled (kCallSimFailed), or one of the calls
  // dialled ended (kCallNoCarrier, kCallEndedByModule), while another call
  // is up: the worker goes on watching that one.
  virtual void CallGoesOn(const CallReport& report) = 0;
  // The last report of the worker, right before it returns.
  virtual void CallState(const CallReport& report) = 0;
};

// The window's three events and the number it hands a running worker. Any
// thread.
class CallSignals {
 public:
  // The hang-up event (the window's Disconnect, the main window): auto-reset.
  void HangUp();
  // Get list during a call: hang up so the list can be read. Auto-reset.
  void ListHangUp();
  // A further number for the running worker: stored and the new-number
  // event set under one lock; a number not yet dialled is replaced.
  void HandOver(std::string number);

  // Test and clear (auto-reset events).
  bool TakeHangUp();
  bool TakeListHangUp();
  // Tested without clearing it.
  bool NewNumber() const;
  // The handed-over number swapped out and the new-number event cleared
  // under one lock, so a number handed over meanwhile is never lost.
  std::string TakeNumber();
  // A hang-up of either kind is asked, or a number handed over: the
  // worker's waits end early.
  bool Pending() const;
  // The end report: every event cleared, no number.
  void Clear();

 private:
  mutable std::mutex m_mu;
  bool m_hangUp = false;
  bool m_listHangUp = false;
  bool m_newNumber = false;
  std::string m_pending;
};

struct DialJob {
  std::string number;                     // as typed
  std::shared_ptr<IAtLink> link;          // the connection's channel, kept alive by the job
  std::shared_ptr<CallSignals> control;
  bool numeric = false;                   // the module answers with numeric result codes
};

// Cycles before the worker hangs up by itself; each watches up to 4000 ms
// and pauses 300 ms.
constexpr int kDialCycles = 100;
constexpr uint32_t kCallWatchMs = 4000;
constexpr uint32_t kCallPauseMs = 300;
constexpr uint32_t kHangUpMs = 5000;

// The worker, on the calling thread: dials, watches, hangs up when asked or
// after the last cycle, and ends with exactly one CallState report.
void DialWorker(const DialJob& job, ICallReport& report);

// Owns the worker's thread: one call at a time, joined always.
class CDialThread {
 public:
  CDialThread() = default;
  // A running worker is asked to hang up and joined (its own waits are
  // bounded).
  ~CDialThread();
  CDialThread(const CDialThread&) = delete;
  CDialThread& operator=(const CDialThread&) = delete;

  // False when a worker runs still, or its thread cannot be started.
  bool Start(DialJob job, std::shared_ptr<ICallReport> report);
  // A worker's thread exists (running, or ended and not yet joined).
  bool Running() const { return m_thread.joinable(); }
  // Waits up to ms (real time) for the worker to return, then joins it.
  // True when no worker is left.
  bool WaitEnded(uint32_t ms);
  // After the worker's end report: its thread returns at once.
  void Join();

 private:
  struct Ended {
    std::mutex mu;
    std::condition_variable cv;
    bool ended = false;
  };
  std::shared_ptr<Ended> m_ended;
  std::shared_ptr<CallSignals> m_signals;
  std::thread m_thread;
};

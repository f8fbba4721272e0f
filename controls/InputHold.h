#pragma once
// While the user-interface thread runs an exchange with the module, what
// the user clicks or types is dropped, not kept for later. The window
// system queues the user's input while the thread is busy and hands it
// over once the thread handles events again: ten clicks on Connect and
// Disconnect made during one identification ran ten more identifications,
// seconds after the user had stopped. Qt's own way of putting input off
// (QEventLoop::ExcludeUserInputEvents) keeps it for later as well, and
// counts the window system's close request as input: a close made while
// an operator scan ran waited for the scan to end.
//
// A close request is not dropped: it is handled at once, as a close made
// by the program is (the main window's close ends the program, and the
// waits that ask the session whether it is closing end with it).
//
// A window opened during the hold that takes the user's answer (a message
// box, modal) gets its input as usual.

// Holds the user's input back for its scope on the user-interface thread
// (holds nest). When the outermost ends, the events that are waiting are
// handled, the user's input among them dropped; then input goes through
// again.
class UserInputHold {
 public:
  UserInputHold();
  ~UserInputHold();
  UserInputHold(const UserInputHold&) = delete;
  UserInputHold& operator=(const UserInputHold&) = delete;

  // A hold is in force, or a box hands over what waits (BoxMayOpen): the
  // user's input is dropped, and what runs meanwhile runs inside another
  // handler (user-interface thread).
  static bool Active();
  // The user's input events dropped since the program started (for tests
  // and traces).
  static int Dropped();
};

// Handles the pending events of the user-interface thread, the user's input
// dropped (the caller waits for the module between two such calls).
void PumpEventsDroppingInput();

// The main window was closed: the program ends as soon as the user-interface
// thread is back in its event loop. Set by the main window; from then on no
// box opens (it would only stand in the way of the end).
void SetProgramEnding(bool ending);

// Asked before a box opens. The window system may have queued a close
// request of the main window while the thread was busy (with the module, or
// with the work that led to the box: the port-lost notice comes right after
// the module hung up); a box would swallow it (a window under a modal box
// takes no close request). So what is waiting is handled first, the user's
// input among it dropped, in a hold or not, as a modal box would have
// swallowed it: handled here, a click or key would run inside the handler
// that opens the box (a double-click on Delete asked twice and deleted
// inside the first delete). False when the program is ending: no box is to
// open.
bool BoxMayOpen();

// Asked before each exchange with the module starts (its command is
// written). During a hold the thread may run an action of several
// exchanges; a close request queued meanwhile is handled here, the user's
// input dropped, so the action ends at its next exchange instead of at its
// end. False when the program is ending: nothing more is to be sent.
// Outside a hold nothing is handled (the thread is back in its event loop
// soon); off the user-interface thread it is true, and the channel, shut by
// the close, refuses what comes too late.
bool ExchangeMayStart();

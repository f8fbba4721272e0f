#pragma once
// Disconnect and the phonebook/message storages it gives back to the module.
// Order: end what uses the channel, stop the receive loop and wait until it
// has left, restore the storages, release the channel.

#include <memory>
#include <string>
#include <string_view>

#include "AtLink.h"
#include "Clock.h"
#include "Connect.h"
#include "ReceiveThread.h"

// The storages the module had before a window of this connection first
// changed one, each the quoted name with its quotes; empty when not saved.
// recorded: asked already in this connection (whatever the answer), so the
// storages a window set are never taken for the module's own.
struct SavedStorages {
  std::string phonebook;
  std::string messages;
  bool recorded = false;
};

// The first quoted run of capital letters (quotes included); none: empty.
std::string FirstQuotedStorage(std::string_view answer);

// Run once per connection before the first change of either storage (the
// inbox, the last-dialled list, the phonebook), with g_serialLock held. Both
// are asked, each recorded on its own from the answer after its command's
// own echo (a late answer ahead of it is not taken); an error result ends
// its wait at once.
// 0 done, -1 no channel, -3 no "OK" to "AT+CPBS?", -4 no quoted storage in
// its answer, -5 no "OK" to "AT+CPMS?", -6 no quoted storage in its answer
// (the phonebook's failure first).
int SaveInitialStorages(IAtLink* link, SavedStorages& saved);

// Gives back whichever of the two was recorded. 1 nothing to restore, 0
// restored, -1 no channel, -2 channel not open, -3 no "OK" to the phonebook
// command, -4 no "OK" to the message command (4000 ms each, an error result
// ends the wait at once; the message storage is sent also after a refused
// phonebook one).
int RestoreStorages(IAtLink* link, const SavedStorages& saved);

// Texts the identity labels rest at.
const char* RestingLabel(IdentityField field);

class IDisconnectHost {
 public:
  virtual ~IDisconnectHost() = default;
  // Raises the terminal's modem-line wait abort.
  virtual void RaiseLineWaitAbort() = 0;
  // Wait cursor on; the Disconnect buttons disabled.
  virtual void EnterBusy() = 0;
  // Ends a running call, transfer or sequence and waits for it, so that
  // nothing else uses the channel.
  virtual void EndChannelUsers() = 0;
  // Clears the connection's channel (m_pChannel); the channel goes when its
  // last holder lets go.
  virtual void DropChannel() = 0;
  // Buttons, identity labels (RestingLabel) and feature windows to the
  // not-connected state; the SMS window gets no channel; cursor off.
  virtual void EnterDisconnected() = 0;
};

struct DisconnectContext {
  IDisconnectHost& host;
  CThreadEx1& rxThread;
  IClock* clock = nullptr;  // the 1000 ms wait; null: real time
  // The port is gone (the module unplugged): the receive loop has left by
  // itself and nothing can be given back, so there is no 1000 ms wait that
  // would freeze the window.
  bool portGone = false;
  // Beyond the 1000 ms, how long to wait for the loop to leave. It leaves
  // at its next pass; the bound only keeps a stuck loop from hanging the
  // window (the channel stays alive for it through its own reference).
  uint64_t loopLeaveBoundMs = 5000;
};

struct DisconnectResult {
  bool ran = false;          // a connection was open
  bool loopLeft = true;      // the receive loop had left before the restore
  int restore = 1;           // RestoreStorages' result (1 also when no channel)
};

// link: the connection's channel (may be null). Released here.
DisconnectResult RunDisconnect(DisconnectContext& ctx, ConnectState& st,
                               std::shared_ptr<IAtLink> link, const SavedStorages& saved);

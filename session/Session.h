#pragma once
// How a feature window reaches the module. Every window outside the terminal
// (band selection, transfers, SMS, phonebook, calls, network analyzer,
// consumption monitor) uses this one service and nothing of the main dialog.
// Qt-free; the main dialog implements it. Connection changes reach a window
// through the main dialog's ConnectionStateChanged signal, not through here.

#include <memory>
#include <string>

#include "AtLink.h"
#include "Disconnect.h"
#include "ReceiveThread.h"

class CAtChannel;

// The module as Connect found it. Empty texts and false flags while not
// connected.
struct SessionIdentity {
  std::string imei, manufacturer, model, firmware;  // as the main window shows them
  std::string imsi, mccMnc, iccid, bandList, band;
  std::string fwRelease;  // the firmware release Connect read (AT#SWPKGV or AT+CGMR)
  bool tarvexModule = false;
  bool bluetoothModule = false;
  bool wifiModule = false;
  bool swPkgVAccepted = false;  // the module took AT#SWPKGV
  bool echoError = false;       // the module refused ATE1
  bool numericResults = false;  // the module answers with numeric result codes
};

// The settings the windows read. A copy: it never changes under its reader.
struct SessionSettings {
  std::string comPort;
  std::string comSpeed;
  std::string apn;
  std::string myPhoneNbr;
  std::string dataFolder;  // with a trailing '/'
  // The flashing tool started for a firmware update: an absolute path, or
  // empty for the program beside ours (FlashToolPath).
  std::string flashToolPath;
  // The maker's USB modem ports, as the port list names them.
  std::string usbModemRules;
};

// What the network analyzer keeps from one of its windows to the next: the
// radio fields its refreshes write and the module's operator-name table. The
// main window holds them for the whole run; the table is emptied at Connect,
// since another module may hold another table.
struct RadioState {
  std::string operatorName;  // from +COPS?, or "No Operator Selected"
  std::string technology;    // "2G", "3G", "4G" or "- - -"
  std::string accessTech;    // the access technology's name, or "- - -"
  int accessTechValue = -1;  // +COPS? AcT 0 to 7, -1 for none
  std::string cregStat;      // the +CREG? answer after "<n>,"
  int cregStatValue = 100;   // the registration stat; 100 for an answer of another form
  std::string networkName;   // the SIM's MCC and MNC in the operator-name table, or "- - -"
  std::string servingCell;   // the serving-cell report of #MONI
  std::string operatorList;  // the last +COPS=? list
  std::string copnCache;     // the whole +COPN answer; empty until read
};

class ISession {
 public:
  virtual ~ISession() = default;

  // The channel of the open connection, null without one. Any thread; keep
  // the copy for the length of the use, so Disconnect never frees it under
  // the user.
  virtual std::shared_ptr<CAtChannel> Channel() = 0;
  virtual bool IsConnected() = 0;
  // The receive loop's pause; take it through ExchangeGuard.
  virtual RxPause& ReceivePause() = 0;
  // Drops what the user clicks or types while the user-interface thread
  // waits for the module, until the token goes (a window system queues the
  // input of a busy thread and hands it over afterwards: four clicks on a
  // list's button ran four listings). A close request is not dropped: it is
  // handled when the token goes, or before a box opens. Off the
  // user-interface thread the token does nothing. Take it through
  // ExchangeGuard.
  virtual std::shared_ptr<void> HoldUserInput() = 0;

  // UI thread.
  virtual SessionIdentity Identity() = 0;
  virtual SessionSettings Settings() = 0;

  // The terminal's received-data routine (any thread); null without one.
  virtual IEchoSink* Terminal() = 0;
  // Before an exchange takes the channel: the command the terminal sent
  // last, while it still waits for its final result, is given the time to
  // get it (bounded), so that the exchange does not read that answer as its
  // own. Meanwhile the receive loop goes on showing what comes, the window
  // handles its events, the user's input dropped, and a close of the main
  // window ends the wait at once. Returns at once when nothing is awaited
  // or the receive loop is kept off the channel. UI thread. Take it through
  // ExchangeGuard.
  virtual void AwaitTerminalCommand() = 0;
  // A sequence or loop of the terminal is running.
  virtual bool RunActive() = 0;

  // Message boxes, UI thread. The plain ones carry the application's
  // title; the titled ones the caption given.
  virtual void Notify(const std::string& text) = 0;
  // The same box with a text in UTF-8: the program's own message naming a
  // character the module cannot take ("€", "你", an emoji), which Latin-1,
  // the form of the texts above (they carry the module's bytes), lacks.
  virtual void NotifyUtf8(const std::string& text) = 0;
  virtual bool AskYesNo(const std::string& text) = 0;
  virtual void NotifyTitled(const std::string& title, const std::string& text) = 0;
  virtual bool AskYesNoTitled(const std::string& title, const std::string& text) = 0;

  // The phonebook and message storages Disconnect gives back to the module
  // (empty texts: nothing to give back). UI thread.
  virtual SavedStorages StoragesToRestore() = 0;
  // Recorded once per connection (RecordStoragesOnce); Connect forgets them.
  // UI thread.
  virtual void SetStoragesToRestore(const SavedStorages& storages) = 0;
  // The firmware hand-over: runs the main window's Disconnect without
  // sending the storages, which the caller gave back before it shut the
  // module down. UI thread; no ExchangeGuard may be held.
  virtual void DisconnectForHandOver() = 0;

  // The network analyzer's radio state: a copy to read, written back whole.
  // UI thread.
  virtual RadioState Radio() = 0;
  virtual void SetRadio(const RadioState& state) = 0;
  // A window that must be the only one talking to the module while it is
  // open: false disables the terminal, then the main window; true enables the
  // main window, then the terminal. UI thread.
  virtual void SetMainWindowsEnabled(bool enabled) = 0;
  // The user has closed the main window: the program ends as soon as the
  // user-interface thread is back in its event loop, so a window waiting
  // for the module while it handles events ends its wait at once and sends
  // nothing more. UI thread.
  virtual bool Closing() = 0;
};

// One exchange or group of exchanges: once the terminal's last command has
// its answer (AwaitTerminalCommand), holds g_serialLock and keeps the
// receive loop off the channel for its whole length, and gives both back
// on every path out. The user's input meanwhile is dropped; the hold ends
// after the lock is given back, so a close request handled then finds the
// lock free.
class ExchangeGuard {
 public:
  explicit ExchangeGuard(ISession& session)
      : m_input(HoldAndAwaitTerminal(session)), m_stretch(session.ReceivePause()) {}

 private:
  // The user's input hold, taken before the wait for the terminal's command.
  static std::shared_ptr<void> HoldAndAwaitTerminal(ISession& session) {
    std::shared_ptr<void> input = session.HoldUserInput();
    session.AwaitTerminalCommand();
    return input;
  }

  std::shared_ptr<void> m_input;
  RxPauseStretch m_stretch;
};

// What a window says when the module's storages could not be recorded.
inline constexpr const char* kStoragesNotSaved = "Initial preferred storage not saved";

// Before a window first changes the module's message or phonebook storage in
// a connection (the inbox's AT+CPMS="SM", the last-dialled list's
// AT+CPBS="LD", the phonebook's AT+CPBS="SM"): asks the module for both, once
// per connection whichever window comes first, so that Disconnect gives back
// the module's own and not what another window set. Asked once whatever the
// answer. With the exchange's lock held. 1 recorded before, else
// SaveInitialStorages' result; a window shows kStoragesNotSaved for a
// failure.
inline int RecordStoragesOnce(ISession& session, IAtLink* link) {
  SavedStorages saved = session.StoragesToRestore();
  if (saved.recorded) return 1;
  const int r = SaveInitialStorages(link, saved);
  saved.recorded = true;
  session.SetStoragesToRestore(saved);
  return r;
}

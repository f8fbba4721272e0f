#pragma once
// What the AT terminal needs of the main dialog. The main dialog implements
// this; tests use a fake. All calls come on the user-interface thread except
// the ones marked "any thread".

#include <memory>
#include <string>

class CAtChannel;
class QWidget;

class ICustomDlgHost {
 public:
  virtual ~ICustomDlgHost() = default;

  // The channel (null without one). Any thread; callers keep the copy for
  // the length of their use.
  virtual std::shared_ptr<CAtChannel> Channel() = 0;
  virtual bool IsConnected() = 0;
  // 0 flow off, 1 manual RTS/DTR, 2 hardware handshaking.
  virtual int FlowControl() = 0;

  // The module's pending login prompt ("Username:" or "Password:"), taken
  // by the command that answers it (any thread).
  struct LoginPrompt {
    bool username = false;
    bool password = false;
  };
  virtual LoginPrompt TakeLoginPrompt() = 0;

  // PIN and APN settings used by Execute's tokens.
  virtual bool AutoEnterApn() = 0;
  virtual std::string Apn() = 0;
  virtual bool AutoCheckMyPhoneNbr() = 0;
  virtual std::string MyPhoneNbr() = 0;

  // The four display settings the check boxes mirror, read at start and
  // written by the boxes: Hex View, Time Stamp, Loc Echo TS, Local Echo.
  virtual bool EnableHexTabLog() = 0;
  virtual void SetEnableHexTabLog(bool on) = 0;
  virtual bool TimeInMainTab() = 0;
  virtual void SetTimeInMainTab(bool on) = 0;
  virtual bool TimeInMainTabOut() = 0;
  virtual void SetTimeInMainTabOut(bool on) = 0;
  virtual bool ShowAlways() = 0;
  virtual void SetShowAlways(bool on) = 0;

  // Lines each log pane keeps (0: all; the oldest go first).
  virtual int PaneScrollbackLines() = 0;

  // The command line's setting switches.
  virtual bool SendInitialATCommands() = 0;
  virtual void SetSendInitialATCommands(bool on) = 0;
  virtual bool DtrLowHighAfterReboot() = 0;
  virtual void SetDtrLowHighAfterReboot(bool on) = 0;

  // The data folder (created at start by the main dialog).
  virtual std::string DataFolder() = 0;

  // The command tree's custom files hidden by the user (kept with the
  // settings), and the Custom Only state the main dialog keeps for the run.
  virtual bool HideUnhide(int file) = 0;
  virtual void SetHideUnhide(int file, bool hidden) = 0;
  virtual bool CustomOnly() = 0;
  virtual void SetCustomOnly(bool on) = 0;

  // The toolbar's relays to the main dialog's Connect and Disconnect.
  virtual bool IsConnectEnabled() = 0;
  virtual void PressConnect() = 0;
  virtual bool IsDisconnectEnabled() = 0;
  virtual void PressDisconnect() = 0;

  // The terminal was closed (hidden): the main dialog clears its slot.
  virtual void TerminalClosed() = 0;

  // The default pause of sequencing and looping, in seconds (TimerSeq).
  virtual int TimerSeq() = 0;
};

// Message boxes and the file dialog, replaceable in tests.
class ITerminalPrompt {
 public:
  virtual ~ITerminalPrompt() = default;
  virtual void Message(const std::string& text) = 0;
  // A message with a warning sign.
  virtual void Warning(const std::string& text) { Message(text); }
  virtual bool AskYesNo(const std::string& text) = 0;
  // Save-as dialog for the log file, opened in startFolder; empty when
  // cancelled.
  virtual std::string AskLogFilePath(const std::string& startFolder) = 0;
};

/*
 * Stands in for the session and the user around a terminal window, so a test sets what the window
 * will read and afterwards checks what it did. Setters called through the host interface write the
 * same public fields that the getters return, so a test sees a changed option directly. Button
 * presses, closings and prompts are only counted or recorded, and nothing opens or blocks. The
 * fields carry no lock, so set them before another thread can use the object, as ShownTerminal
 * does before it starts its receiver.
 */
#pragma once
// Test doubles for the terminal window: a host with plain fields, a prompt
// that records, a fixed local clock, and a channel on a TestDevice.

#include <QApplication>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "AtChannel.h"
#include "CustomDlgHost.h"
#include "FakeClock.h"
#include "LocalTime.h"
#include "TestDevice.h"

class FakeHost : public ICustomDlgHost {
 public:
  std::shared_ptr<CAtChannel> Channel() override { return channel; }
  bool IsConnected() override { return connected; }
  int FlowControl() override { return flow; }
  // Reading consumes the request: both flags are copied out, then cleared. With userPrompt true
  // and passPrompt false, the first call returns {true, false} and the next {false, false}, until
  // a test sets a flag again.
  LoginPrompt TakeLoginPrompt() override {
    LoginPrompt p{userPrompt, passPrompt};
    userPrompt = passPrompt = false;
    return p;
  }
  bool AutoEnterApn() override { return autoApn; }
  std::string Apn() override { return apn; }
  bool AutoCheckMyPhoneNbr() override { return autoNum; }
  std::string MyPhoneNbr() override { return myNum; }
  bool EnableHexTabLog() override { return hexView; }
  void SetEnableHexTabLog(bool on) override { hexView = on; }
  bool TimeInMainTab() override { return timeIn; }
  void SetTimeInMainTab(bool on) override { timeIn = on; }
  bool TimeInMainTabOut() override { return timeOut; }
  void SetTimeInMainTabOut(bool on) override { timeOut = on; }
  bool ShowAlways() override { return showAlways; }
  void SetShowAlways(bool on) override { showAlways = on; }
  int PaneScrollbackLines() override { return scrollback; }
  bool SendInitialATCommands() override { return initialAt; }
  void SetSendInitialATCommands(bool on) override { initialAt = on; }
  bool DtrLowHighAfterReboot() override { return dtrLowHigh; }
  void SetDtrLowHighAfterReboot(bool on) override { dtrLowHigh = on; }
  std::string DataFolder() override { return dataFolder; }
  // The array has three entries and operator[] does not check its index, so file must be 0, 1 or
  // 2.
  bool HideUnhide(int file) override { return hidden[static_cast<size_t>(file)]; }
  void SetHideUnhide(int file, bool on) override { hidden[static_cast<size_t>(file)] = on; }
  bool CustomOnly() override { return customOnly; }
  void SetCustomOnly(bool on) override { customOnly = on; }
  bool IsConnectEnabled() override { return connectEnabled; }
  // Only counts: connected and the enabled flags stay as they are, so a test that needs the new
  // state sets it itself.
  void PressConnect() override { ++connectPresses; }
  bool IsDisconnectEnabled() override { return disconnectEnabled; }
  void PressDisconnect() override { ++disconnectPresses; }
  void TerminalClosed() override { ++closed; }
  int TimerSeq() override { return timerSeq; }

  std::shared_ptr<CAtChannel> channel;
  bool connected = false;
  int flow = 1;
  bool userPrompt = false, passPrompt = false;
  bool autoApn = false, autoNum = false;
  std::string apn, myNum;
  bool hexView = false, timeIn = false, timeOut = false, showAlways = false;
  bool initialAt = true, dtrLowHigh = false;
  int scrollback = 100000;
  std::string dataFolder;
  std::array<bool, 3> hidden{};
  bool customOnly = false;
  bool connectEnabled = true, disconnectEnabled = false;
  int connectPresses = 0, disconnectPresses = 0, closed = 0;
  int timerSeq = 4;
};

class FakePrompt : public ITerminalPrompt {
 public:
  void Message(const std::string& text) override { messages.push_back(text); }
  void Warning(const std::string& text) override { warnings.push_back(text); }
  // The question is recorded before the answer is given, and every question gets the same answer
  // until the test changes yes.
  bool AskYesNo(const std::string& text) override {
    questions.push_back(text);
    return yes;
  }
  // Unlike the message lists, askedIn keeps just the latest folder. The path returned is empty
  // unless a test sets savePath.
  std::string AskLogFilePath(const std::string& startFolder) override {
    askedIn = startFolder;
    return savePath;
  }
  std::vector<std::string> messages, warnings, questions;
  bool yes = true;
  std::string savePath, askedIn;
};

class FixedLocalClock : public ILocalClock {
 public:
  // Time stands still between calls; a test moves it by assigning t.
  LocalTime Now() override { return t; }
  LocalTime t{2023, 2, 9, 14, 5, 7, 123};
};

// A channel whose device is a TestDevice, shared as the main dialog shares it.
struct SharedTestChannel {
  explicit SharedTestChannel(IClock* clock) {
    CChnlConfig cfg;
    cfg.ChnlType = ScopedTestDevice::kType;
    cfg.ChnlPort = "test";
    cfg.ChnlSpeed = "115200";
    cfg.ChnlFormat = "N81";
    cfg.ChnlFlow = "H";
    channel = std::make_shared<CAtChannel>(cfg, clock);
  }
  TestDevice& dev() { return *scope.device; }
  // Must stay declared before channel: members are built in this order and destroyed in reverse,
  // so the device scope exists before the constructor body makes the channel and outlasts this
  // struct's reference to it.
  ScopedTestDevice scope;
  std::shared_ptr<CAtChannel> channel;
};

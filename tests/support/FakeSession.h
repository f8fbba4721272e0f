#pragma once
// The session service as a feature window sees it, with plain fields: the
// channel, the module's identity, the settings, the terminal as echo sink
// (by default one that records), and boxes that are recorded instead of
// shown. The one session double of the tests.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "AtChannel.h"
#include "Session.h"

// Keeps what a window echoed to the terminal.
struct EchoRecorder : IEchoSink {
  void ShowReceivedData(std::string_view bytes) override { all.append(bytes); }
  std::string all;
};

class FakeSession : public ISession {
 public:
  explicit FakeSession(bool connectedAtStart = false) : connected(connectedAtStart) {}
  std::shared_ptr<CAtChannel> Channel() override { return channel; }
  bool IsConnected() override { return connected; }
  RxPause& ReceivePause() override { return pause; }
  // Counts the holds taken and those still in force.
  std::shared_ptr<void> HoldUserInput() override {
    ++inputHolds;
    ++inputHeld;
    return std::shared_ptr<void>(nullptr, [this](void*) {
      if (--inputHeld == 0 && closeQueued) {
        closeQueued = false;
        closing = true;
      }
    });
  }
  // The window manager's close request: handled when the last hold goes, as
  // the window system's queue is, or at once when none is in force.
  void RequestClose() {
    if (inputHeld > 0)
      closeQueued = true;
    else
      closing = true;
  }
  SessionIdentity Identity() override { return identity; }
  SessionSettings Settings() override { return settings; }
  IEchoSink* Terminal() override { return terminal; }
  void AwaitTerminalCommand() override {
    ++terminalWaits;
    if (onTerminalWait) onTerminalWait();
  }
  bool RunActive() override { return runActive; }
  void Notify(const std::string& text) override { shown.push_back(text); }
  void NotifyUtf8(const std::string& text) override {
    shown.push_back(text);
    shownUtf8.push_back(text);
  }
  bool AskYesNo(const std::string& text) override { return Ask(text); }
  void NotifyTitled(const std::string& title, const std::string& text) override {
    shown.push_back(title + ": " + text);
  }
  bool AskYesNoTitled(const std::string& title, const std::string& text) override {
    return Ask(title + ": " + text);
  }
  SavedStorages StoragesToRestore() override { return storages; }
  void SetStoragesToRestore(const SavedStorages& s) override { storages = s; }
  void DisconnectForHandOver() override {
    ++handOverDisconnects;
    if (onHandOverDisconnect) onHandOverDisconnect();
    // As the main dialog: the channel goes, the terminal stays.
    connected = false;
    channel.reset();
  }
  RadioState Radio() override { return radio; }
  void SetRadio(const RadioState& r) override { radio = r; }
  void SetMainWindowsEnabled(bool enabled) override { windowsEnabled.push_back(enabled); }
  bool Closing() override { return closing; }

  bool Ask(const std::string& text) {
    asked.push_back(text);
    if (onAsk) onAsk();
    if (answers.empty()) return false;
    const bool a = answers.front();
    answers.pop_front();
    return a;
  }

  std::shared_ptr<CAtChannel> channel;
  bool connected = false;
  RxPause pause;
  SessionIdentity identity;
  SessionSettings settings;
  EchoRecorder echoed;
  IEchoSink* terminal = &echoed;
  bool runActive = false;
  SavedStorages storages;
  std::vector<std::string> shown, asked;
  std::vector<std::string> shownUtf8;  // the boxes of NotifyUtf8, also in shown
  std::deque<bool> answers;
  std::function<void()> onAsk;  // runs when a question is asked, before the answer
  int handOverDisconnects = 0;
  std::function<void()> onHandOverDisconnect;  // runs inside the hand-over's Disconnect
  int inputHolds = 0, inputHeld = 0;
  int terminalWaits = 0;
  std::function<void()> onTerminalWait;  // runs at each wait for the terminal's last command
  RadioState radio;
  std::vector<bool> windowsEnabled;
  bool closing = false;
  bool closeQueued = false;  // a close request waiting for the holds to go
};

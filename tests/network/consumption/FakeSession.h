#pragma once
// A session for the consumption monitor's tests: the channel a test gives
// it (none for the tests that hand the module a scripted link), a terminal
// that records, and boxes that record their texts.

#include <string>
#include <vector>

#include "FakeLink.h"
#include "Session.h"

struct FakeSession : ISession {
  std::shared_ptr<CAtChannel> Channel() override { return channel; }
  bool IsConnected() override { return connected; }
  RxPause& ReceivePause() override { return pause; }
  SessionIdentity Identity() override { return {}; }
  SessionSettings Settings() override { return {}; }
  IEchoSink* Terminal() override { return &terminal; }
  bool RunActive() override { return false; }
  void Notify(const std::string& text) override { shown.push_back(text); }
  bool AskYesNo(const std::string& text) override {
    shown.push_back(text);
    return true;
  }
  void NotifyTitled(const std::string&, const std::string& text) override { shown.push_back(text); }
  bool AskYesNoTitled(const std::string&, const std::string& text) override {
    shown.push_back(text);
    return true;
  }
  SavedStorages StoragesToRestore() override { return {}; }
  void DisconnectForHandOver() override {}

  std::shared_ptr<CAtChannel> channel;
  bool connected = true;
  RxPause pause;
  RecordingSink terminal;
  std::vector<std::string> shown;
};

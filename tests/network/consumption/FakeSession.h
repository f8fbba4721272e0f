#pragma once
// A session for the consumption monitor's tests: no channel of its own (the
// tests hand the module a scripted link), a terminal that records, and boxes
// that record their texts.

#include <string>
#include <vector>

#include "FakeLink.h"
#include "Session.h"

struct FakeSession : ISession {
  std::shared_ptr<CAtChannel> Channel() override { return nullptr; }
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

  bool connected = true;
  RxPause pause;
  RecordingSink terminal;
  std::vector<std::string> shown;
};

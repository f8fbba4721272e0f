#pragma once
// Hosts for the Connect and Disconnect sequences that record what they are
// asked to do.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Connect.h"
#include "Disconnect.h"
#include "FakeLink.h"

struct FakeHost : IConnectHost {
  IEchoSink* Terminal() override { return terminal ? &sink : nullptr; }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  void SetLineWaitAbort(bool raised) override {
    events.push_back(raised ? "abort+" : "abort-");
  }
  void EnterBusy() override { events.push_back("busy"); }
  void LeaveFailed() override { events.push_back("failed"); }
  std::shared_ptr<IAtLink> OpenChannel(const CChnlConfig& cfg, std::string& err) override {
    events.push_back("open");
    openedWith = cfg;
    err = deviceError;
    hasChannel = link != nullptr;
    return link;
  }
  void DropChannel() override {
    events.push_back("drop");
    hasChannel = false;
  }
  void ShowIdentity(IdentityField f, const std::string& label, const std::string& value) override {
    shown[static_cast<int>(f)] = label + value;
  }
  void EnterConnected() override { events.push_back("connected"); }

  bool terminal = true;
  RecordingSink sink;
  std::vector<std::string> messages, events;
  std::shared_ptr<FakeLink> link = std::make_shared<FakeLink>();
  std::string deviceError;
  CChnlConfig openedWith;
  bool hasChannel = false;
  std::map<int, std::string> shown;
};

struct FakeStarter : IReceiveStarter {
  void Post(ReceiveStartBlock b) override {
    unreadAtStart = b.channel ? b.channel->RxAvailable() : -1;
    blocks.push_back(std::move(b));
  }
  std::vector<ReceiveStartBlock> blocks;
  int unreadAtStart = -1;
};

// The three enumeration calls Connect makes.
struct FakeFtdiEnum : IFtdiEnum {
  int GetLibraryVersion(std::string* text) override {
    *text = "libftdi1 1.5";
    return versionStatus;
  }
  int CreateDeviceInfoList(uint32_t* n) override {
    *n = static_cast<uint32_t>(list.size());
    return countStatus;
  }
  int GetDeviceInfoList(std::vector<std::string>* out) override {
    if (listStatus == 0) *out = list;
    return listStatus;
  }
  int versionStatus = 0, countStatus = 0, listStatus = 0;
  std::vector<std::string> list;
};

struct FakeDisconnectHost : IDisconnectHost {
  void RaiseLineWaitAbort() override { events.push_back("abort+"); }
  void EnterBusy() override { events.push_back("busy"); }
  void EndChannelUsers() override { events.push_back("end users"); }
  void DropChannel() override { events.push_back("drop"); }
  void EnterDisconnected() override { events.push_back("disconnected"); }
  std::vector<std::string> events;
};

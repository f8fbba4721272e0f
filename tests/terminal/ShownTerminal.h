#pragma once
// The terminal shown over a real channel, connected, with a thread that
// hands it what the channel receives, as the receive loop does.

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "AtChannel.h"
#include "CustomDlg.h"
#include "TerminalFakes.h"

struct ShownTerminal {
  ShownTerminal(std::shared_ptr<CAtChannel> ch, const std::string& dataFolder) : channel(std::move(ch)) {
    host.channel = channel;
    host.connected = true;
    host.dataFolder = dataFolder;
    dlg = std::make_unique<CCustomDlg>(host, &prompt);
    dlg->show();
    receiver = std::thread([this] {
      char buf[4096];
      while (!stop) {
        channel->WaitRx(20);
        const int n = channel->Read(buf, sizeof buf, false);
        if (n > 0) dlg->ShowReceivedData(buf, n);
      }
    });
  }
  ~ShownTerminal() { StopReceiving(); }
  // Before the checks, so nothing arrives while they read the panes.
  void StopReceiving() {
    stop = true;
    if (receiver.joinable()) receiver.join();
  }

  std::shared_ptr<CAtChannel> channel;
  FakeHost host;
  FakePrompt prompt;
  std::unique_ptr<CCustomDlg> dlg;
  std::atomic<bool> stop{false};
  std::thread receiver;
};

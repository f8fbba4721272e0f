#pragma once
// Doubles for the analyzer's logic: a session with plain fields, a page view
// that keeps what the logic set, and a scripted module that notes, for every
// command, whether it came inside a locked stretch.

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "FakeLink.h"
#include "GlobalLock.h"
#include "PageView.h"
#include "Session.h"

class FakeSession : public ISession {
 public:
  std::shared_ptr<CAtChannel> Channel() override { return nullptr; }
  bool IsConnected() override { return true; }
  RxPause& ReceivePause() override { return pause; }
  SessionIdentity Identity() override { return identity; }
  SessionSettings Settings() override { return {}; }
  IEchoSink* Terminal() override { return &terminal; }
  bool RunActive() override { return false; }
  void Notify(const std::string& text) override { notes.push_back(text); }
  bool AskYesNo(const std::string&) override { return true; }
  void NotifyTitled(const std::string&, const std::string& text) override { notes.push_back(text); }
  bool AskYesNoTitled(const std::string&, const std::string&) override { return true; }
  SavedStorages StoragesToRestore() override { return {}; }
  void DisconnectForHandOver() override {}
  RadioState Radio() override { return radio; }
  void SetRadio(const RadioState& r) override { radio = r; }
  void SetMainWindowsEnabled(bool enabled) override { windowsEnabled.push_back(enabled); }

  RxPause pause;
  SessionIdentity identity;
  RecordingSink terminal;
  RadioState radio;
  std::vector<std::string> notes;
  std::vector<bool> windowsEnabled;
};

class FakeView : public analyzer::IPageView {
 public:
  struct Combo {
    std::vector<std::string> items;
    int selection = -1;
  };
  struct List {
    std::vector<analyzer::Column> columns;
    std::vector<std::vector<std::string>> rows;
  };
  void SetText(int id, const std::string& text) override { texts[id] = text; }
  void SetEnabled(int id, bool on) override { enabled[id] = on; }
  bool IsEnabled(int id) override { return !enabled.count(id) || enabled[id]; }
  void ComboClear(int id) override { combos[id] = {}; }
  void ComboAdd(int id, const std::string& text) override { combos[id].items.push_back(text); }
  void ComboSelect(int id, int pos) override {
    combos[id].selection = pos >= 0 && pos < static_cast<int>(combos[id].items.size()) ? pos : -1;
  }
  int ComboSelection(int id) override { return combos[id].selection; }
  void ListSetColumns(int id, const std::vector<analyzer::Column>& columns) override {
    lists[id] = {columns, {}};
  }
  void ListClearRows(int id) override { lists[id].rows.clear(); }
  void ListAddRow(int id, const std::vector<std::string>& cells) override { lists[id].rows.push_back(cells); }

  std::map<int, std::string> texts;
  std::map<int, bool> enabled;
  std::map<int, Combo> combos;
  std::map<int, List> lists;
};

// True when another thread holds g_serialLock (it is re-entrant, so the
// holder itself cannot tell).
inline bool LockHeldByThisThread() {
  bool got = false;
  std::thread t([&] {
    got = g_serialLock.try_lock();
    if (got) g_serialLock.unlock();
  });
  t.join();
  return !got;
}

// One command as the module got it: the receive pause's count and whether
// the writer held g_serialLock then.
struct Sent {
  std::string command;
  int pause;
  bool locked;
};

// A module from a ModuleScript whose commands are noted with their stretch.
struct ScriptedModule {
  explicit ScriptedModule(FakeSession& s) : session(s) {
    link.responder = [this](const std::string& written) {
      std::string cmd = written;
      if (!cmd.empty() && cmd.back() == '\r') cmd.pop_back();
      sent.push_back({cmd, session.pause.Count(), LockHeldByThisThread()});
      return script(written);
    };
  }
  std::vector<std::string> Commands() const {
    std::vector<std::string> out;
    for (const Sent& s : sent) out.push_back(s.command);
    return out;
  }
  FakeSession& session;
  FakeLink link;
  ModuleScript script;
  std::vector<Sent> sent;
};

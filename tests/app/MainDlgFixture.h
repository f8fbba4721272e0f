#pragma once
// What the tests of the real main dialog over the simulated module share:
// the module, and the dialog with test services (its settings name the
// module's port, its files are in a temporary folder, its boxes recorded).
// A fixture sets the services it needs (a terminal prompt, ...) before
// MakeDialog; TearDown ends the dialog before the module stops.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "CustomDlgHost.h"
#include "ModemSim.h"
#include "QuillonDlg.h"
#include "Scenarios.h"

// The terminal's boxes, recorded; a question gets `yes`.
struct RecordingTerminalPrompt : ITerminalPrompt {
  std::vector<std::string> shown, asked;
  bool yes = true;
  void Message(const std::string& t) override { shown.push_back(t); }
  bool AskYesNo(const std::string& t) override {
    asked.push_back(t);
    return yes;
  }
  std::string AskLogFilePath(const std::string&) override { return {}; }
};

class MainDlgFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    services = TestServices(store, secrets, prompt, tmp.path());
  }
  void TearDown() override {
    dlg.reset();
    if (sim) sim->Stop();
  }

  // Starts the module: the scenario as given, or the named one of
  // tools/modemsim/scenarios with `adjust` applied. Call it inside
  // ASSERT_NO_FATAL_FAILURE.
  void StartModule(modemsim::Scenario scenario) {
    sim = std::make_unique<modemsim::ModemSim>(std::move(scenario));
    std::string error;
    ASSERT_TRUE(sim->Start(&error)) << error;
  }
  void StartModule(const std::string& name, const std::function<void(modemsim::Scenario&)>& adjust = {}) {
    modemsim::Scenario scenario;
    std::string error;
    ASSERT_TRUE(modemsim::LoadNamedScenario(name, &scenario, &error)) << error;
    if (adjust) adjust(scenario);
    StartModule(std::move(scenario));
  }
  // The dialog, its settings naming the module's port, after OnInitDialog.
  void MakeDialog() {
    store.exists = true;
    store.values["ComPort"] = sim->SlavePath();
    QDir().mkpath(services.dataFolder);
    dlg = std::make_unique<CQuillonDlg>(services);
    dlg->OnInitDialog();
  }
  // Waits until the module has been sent nothing for quietMs (bounded).
  void WaitQuiet(int quietMs) {
    size_t seen = sim->Commands().size();
    QElapsedTimer quiet, all;
    quiet.start();
    all.start();
    while (quiet.elapsed() < quietMs && all.elapsed() < 60000) {
      QTest::qWait(50);
      const size_t now = sim->Commands().size();
      if (now != seen) {
        seen = now;
        quiet.restart();
      }
    }
  }

  std::unique_ptr<modemsim::ModemSim> sim;
  QTemporaryDir tmp;
  FakeSettingsStore store;
  RunOnlySecretStore secrets;
  RecordingPrompt prompt;
  QuillonServices services;
  std::unique_ptr<CQuillonDlg> dlg;
};

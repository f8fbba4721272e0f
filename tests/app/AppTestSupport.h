#pragma once
// What the main-dialog tests share: one application object, a prompt that
// records instead of showing boxes, and services that keep every file in a
// temporary folder.

#include <QApplication>
#include <QString>

#include <string>
#include <vector>

#include "QuillonDlg.h"
#include "UserPrompt.h"

inline QApplication& TestApp() {
  // A test program that made its own (one that needs a window system) keeps
  // it: a second one would take over the first one's globals.
  if (auto* own = qobject_cast<QApplication*>(QCoreApplication::instance())) return *own;
  static int argc = 1;
  static char name[] = "app_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

struct RecordingPrompt : IUserPrompt {
  std::vector<std::string> shown;
  void Warn(const std::string& t) override { Record(t); }
  void Inform(const std::string& t) override { Record(t); }
  virtual void Record(const std::string& t) { shown.push_back(t); }
};

// No device watcher; data and temp folders under folder.
inline QuillonServices TestServices(ISettingsStore& store, ISecretStore& secrets,
                                    IUserPrompt& prompt, const QString& folder) {
  QuillonServices s;
  s.settings = &store;
  s.secrets = &secrets;
  s.prompt = &prompt;
  s.tempFolder = folder + "/QLONtemp";
  s.watchDevices = false;
  s.dataFolder = folder + "/DATA/";
  return s;
}

#pragma once
// What the programs that draw windows into PNGs share: boxes printed on
// stderr, a picture of the whole screen under an X server (frames and the
// windows around included) or of the window alone elsewhere, and the real
// main dialog with test services, its settings naming a port.

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <cstdio>
#include <memory>
#include <string>

#include "AppTestSupport.h"
#include "QuillonDlg.h"

struct PrintPrompt : IUserPrompt {
  void Warn(const std::string& t) override { std::fprintf(stderr, "warn: %s\n", t.c_str()); }
  void Inform(const std::string& t) override { std::fprintf(stderr, "info: %s\n", t.c_str()); }
};

inline QPixmap Shot(QWidget* w) {
  QTest::qWait(300);  // let the window manager frame it and Qt paint it
  if (QGuiApplication::platformName() == QLatin1String("xcb"))
    return QGuiApplication::primaryScreen()->grabWindow(0);
  return w->grab();
}

struct ShotMainDlg {
  explicit ShotMainDlg(const std::string& port) {
    store.exists = true;
    store.values = {{"ComPort", port}};
    QDir().mkpath(services.dataFolder);
    dlg = std::make_unique<CQuillonDlg>(services);
    dlg->OnInitDialog();
  }

  QTemporaryDir tmp;
  FakeSettingsStore store;
  RunOnlySecretStore secrets;
  PrintPrompt prompt;
  QuillonServices services = TestServices(store, secrets, prompt, tmp.path());
  std::unique_ptr<CQuillonDlg> dlg;
};

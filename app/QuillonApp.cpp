#include "QuillonApp.h"

#include <QMessageBox>

#include "Folders.h"
#include "QuillonDlg.h"
#include "SecretStore.h"
#include "SettingsStore.h"
#include "WidgetPrompt.h"

CQuillonApp::CQuillonApp(int& argc, char** argv) : QApplication(argc, argv) {
  setOrganizationName("Zarel");
  setApplicationName("Vantorel");
  setApplicationDisplayName("Quillon");
  setApplicationVersion("4.2.1");
}

int CQuillonApp::InitInstance() {
  CWidgetPrompt prompt;
  QString error;
  if (!EnsureDataFolder(&error)) prompt.Warn(error.toStdString());

  QSettingsStore settings;
  auto secrets = MakeSecretStore([&prompt] { prompt.Inform(kRunOnlySecretNotice); });

  QuillonServices services;
  services.settings = &settings;
  services.secrets = secrets.get();
  services.prompt = &prompt;
  services.tempFolder = TempFolder();

  CQuillonDlg dlg(services);
  prompt.SetParent(&dlg);
  dlg.OnInitDialog();
  dlg.exec();
  prompt.SetParent(nullptr);
  return 0;
}

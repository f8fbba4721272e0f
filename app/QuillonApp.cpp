#include "QuillonApp.h"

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
  // The window shows itself during its start-up (messages then appear over
  // it); the program ends when it is closed.
  QObject::connect(&dlg, &QDialog::finished, this, &QCoreApplication::quit,
                   Qt::QueuedConnection);
  dlg.OnInitDialog();
  exec();
  prompt.SetParent(nullptr);
  return 0;
}

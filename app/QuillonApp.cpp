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
  EndProgramWith(dlg);
  dlg.OnInitDialog();
  exec();
  prompt.SetParent(nullptr);
  return 0;
}

void EndProgramWith(QDialog& mainWindow) {
  // Not quit(): it asks every window to close first and gives up at the
  // first that does not (one that is busy, or one that only hides).
  QObject::connect(&mainWindow, &QDialog::finished, qApp, [] { QCoreApplication::exit(0); },
                   Qt::QueuedConnection);
}

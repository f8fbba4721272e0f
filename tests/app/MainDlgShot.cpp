// Draws the main window (and the lit button pictures below it) into a PNG, to
// look at the artwork and layout: quillon_shot out.png
#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <QToolButton>

#include <cstdio>

#include "AppTestSupport.h"
#include "ShotSupport.h"
#include "QuillonDlg.h"
#include "Resources.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: quillon_shot out.png\n");
    return 2;
  }
  QTemporaryDir tmp;
  FakeSettingsStore store;
  RunOnlySecretStore secrets;
  PrintPrompt prompt;
  QuillonServices services = TestServices(store, secrets, prompt, tmp.path());
  CQuillonDlg dlg(services);
  dlg.OnInitDialog();
  for (int i = 0; i < 10; ++i) app.processEvents();
  // Hover the SMS button so its lit picture shows.
  dlg.m_btnSms->setAttribute(Qt::WA_UnderMouse, true);
  QEvent enter(QEvent::Enter);
  QApplication::sendEvent(dlg.m_btnSms, &enter);
  for (int i = 0; i < 10; ++i) app.processEvents();
  const QPixmap window = dlg.grab();

  const char* names[] = {"btn_sms", "btn_settings", "btn_phonebook", "btn_connect",
                         "btn_disconnect", "btn_calls", "btn_iot", "btn_terminal"};
  const qreal dpr = window.devicePixelRatio();
  const QSize win = window.deviceIndependentSize().toSize();
  QPixmap sheet(QSize(win.width(), win.height() + 2 * 56) * dpr);
  sheet.setDevicePixelRatio(dpr);
  sheet.fill(Qt::darkGray);
  QPainter p(&sheet);
  p.drawPixmap(0, 0, window);
  for (int i = 0; i < 8; ++i) {
    p.drawPixmap(i * 50, win.height() + 4, ArtPixmap(names[i], QSize(48, 48)));
    p.drawPixmap(i * 50, win.height() + 58, ArtPixmap(QString(names[i]) + "_hot", QSize(48, 48)));
  }
  p.end();
  return sheet.save(argv[1]) ? 0 : 1;
}

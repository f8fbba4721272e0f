// Draws the SMS window's three pages, connected to the simulated module with
// the inbox read, into PNGs to look at the layout at the desktop's font:
//   quillon_sms_shot inbox.png text.png pdu.png
// Under an X server (run_under_x11.sh) each picture is the screen, with the
// window manager's frames and the main window beside the SMS window;
// elsewhere the SMS window alone.
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cstdio>

#include "AppTestSupport.h"
#include "ShotSupport.h"
#include "FeatureHost.h"
#include "LimitedTextEdit.h"
#include "MfcPPPduSms.h"
#include "MfcPPlistSms.h"
#include "MfcPPtextSms.h"
#include "MfcPropSheetLS.h"
#include "ModemSim.h"
#include "QuillonDlg.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 4) {
    std::fprintf(stderr, "usage: quillon_sms_shot inbox.png text.png pdu.png\n");
    return 2;
  }
  modemsim::ModemSim sim;
  if (!sim.Start()) return 1;
  ShotMainDlg shot(sim.SlavePath());
  CQuillonDlg& dlg = *shot.dlg;
  dlg.move(40, 40);
  dlg.m_btnConnect->click();
  dlg.m_btnSms->click();
  auto* sheet = qobject_cast<CMfcPropSheetLS*>(dlg.m_pSmsSheet);
  if (!sheet) return 1;
  QTest::qWait(300);
  // Docked beside the main window, as a user does with its Dock action.
  dlg.m_featureHost->Slots().DockFeatureDialog(kSlotSms, 1);
  std::printf("SMS window %dx%d\n", sheet->width(), sheet->height());

  sheet->m_pInboxPage->m_btnGetInbox->click();
  sheet->m_pInboxPage->m_list->selectRow(1);
  if (!Shot(sheet).save(QString::fromLocal8Bit(argv[1]))) return 1;

  sheet->SetActivePage(1);
  sheet->m_pTextPage->m_wndNumber->setText("+39 333 1234567");
  sheet->m_pTextPage->m_wndText->setPlainText("See you at the bench at 8.");
  sheet->m_pTextPage->m_btnSendMsg->click();
  if (!Shot(sheet).save(QString::fromLocal8Bit(argv[2]))) return 1;

  sheet->SetActivePage(2);
  sheet->m_pPduPage->m_wndEncoded->setPlainText(
      "0791933395066900040C9103962143658700084210208000500A26039A03B103BB03B703BC03AD03C103B100210020041F044004380432043504420020D83DDC4B");
  sheet->m_pPduPage->m_btnDecode->click();
  return Shot(sheet).save(QString::fromLocal8Bit(argv[3])) ? 0 : 1;
}

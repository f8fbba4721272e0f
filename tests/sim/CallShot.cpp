// Draws the Calls window, the SIM phonebook window and its entry editor,
// connected to the simulated module with their lists read, into PNGs to look
// at the layout at the desktop's font:
//   quillon_call_shot calls.png phonebook.png editor.png
// Under an X server (run_under_x11.sh) each picture is the screen, with the
// window manager's frames and the main window beside the feature window;
// elsewhere the window alone.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cstdio>

#include "AddPbEntryDlg.h"
#include "AppTestSupport.h"
#include "ShotSupport.h"
#include "CallDlg.h"
#include "FeatureHost.h"
#include "ModemSim.h"
#include "MyListCtrl.h"
#include "PhonebookDlg.h"
#include "QuillonDlg.h"

namespace {
void WaitReport(CCallWindow* w, const std::string& text) {
  QElapsedTimer t;
  t.start();
  while (w->Report() != text && t.elapsed() < 5000) QTest::qWait(20);
}
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 4) {
    std::fprintf(stderr, "usage: quillon_call_shot calls.png phonebook.png editor.png\n");
    return 2;
  }
  modemsim::ModemSim sim;
  if (!sim.Start()) return 1;
  ShotMainDlg shot(sim.SlavePath());
  CQuillonDlg& dlg = *shot.dlg;
  dlg.move(40, 40);
  dlg.m_btnConnect->click();

  // Calls: two numbers dialled, the second still up, the list read.
  dlg.m_btnCalls->click();
  auto* calls = qobject_cast<CCallDlg*>(dlg.m_pCallDlg);
  if (!calls) return 1;
  QTest::qWait(300);
  dlg.m_featureHost->Slots().DockFeatureDialog(kSlotCalls, 1);
  std::printf("Calls window %dx%d\n", calls->width(), calls->height());
  for (const char* number : {"+393331234567", "0612345678"}) {
    calls->m_wndNumber->setText(number);
    calls->m_btnDoCall->click();
    WaitReport(calls, "OK");
    calls->m_btnDisconnect->click();
  }
  calls->m_btnGetList->click();
  calls->m_list->selectRow(1);
  calls->m_wndNumber->setText("0612345678");
  calls->m_btnDoCall->click();
  WaitReport(calls, "OK");
  if (!Shot(calls).save(QString::fromLocal8Bit(argv[1]))) return 1;
  calls->m_btnDisconnect->click();

  // The phonebook with its entries, one row picked.
  dlg.m_btnPhonebook->click();
  auto* book = qobject_cast<CPhonebookDlg*>(dlg.m_pPhonebookDlg);
  if (!book) return 1;
  QTest::qWait(300);
  dlg.m_featureHost->Slots().DockFeatureDialog(kSlotPhonebook, 1);
  std::printf("SIM Phonebook window %dx%d\n", book->width(), book->height());
  book->m_btnGetList->click();
  book->m_list->selectRow(2);
  emit book->m_list->cellDoubleClicked(2, 0);
  if (!Shot(book).save(QString::fromLocal8Bit(argv[2]))) return 1;

  // The editor in modify mode over the phonebook.
  CAddPbEntryDlg editor(book, nullptr);
  editor.m_bModify = true;
  editor.m_strName = book->m_strSelName;
  editor.m_strNumber = book->m_wndNumber->text().toStdString();
  editor.show();
  std::printf("Entry editor %dx%d\n", editor.width(), editor.height());
  return Shot(&editor).save(QString::fromLocal8Bit(argv[3])) ? 0 : 1;
}

// Draws the network analyzer against the simulated module into PNGs, to look
// at both pages: analyzer_shot <module> <prefix> writes <prefix>-general.png
// (after the first refresh), <prefix>-operators.png (after "Operator List")
// and <prefix>-cells.png. <module> is a modemsim scenario name (net-2g, ...).
// Under an X server (run_under_x11.sh) each picture is the screen, with the
// window manager's frames; elsewhere the window alone.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cstdio>

#include "AppTestSupport.h"
#include "ShotSupport.h"
#include "CustomDlg.h"
#include "ModemSim.h"
#include "NW_AN_GeneralInfo.h"
#include "PageView.h"
#include "QuillonDlg.h"
#include "Scenarios.h"
#include "ZarelNetworkAnalyzer.h"

namespace {
bool WaitUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QTest::qWait(20);
  return done();
}
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: analyzer_shot <module> <prefix>\n");
    return 2;
  }
  modemsim::Scenario scenario;
  std::string error;
  if (!modemsim::LoadNamedScenario(argv[1], &scenario, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  modemsim::ModemSim sim(std::move(scenario));
  if (!sim.Start(&error)) return 1;
  ShotMainDlg shot(sim.SlavePath());
  CQuillonDlg& dlg = *shot.dlg;
  dlg.show();
  dlg.m_btnConnect->click();
  if (!dlg.m_bConnected) return 1;
  dlg.m_btnAtTerminal->click();
  dlg.m_pCustomDlg->findChild<QAction*>("actionNetworkAnalyzer")->trigger();
  auto* analyzer = QApplication::topLevelWidgets().size() ? qobject_cast<CZarelNetworkAnalyzer*>(
                                                                 QApplication::activeWindow())
                                                           : nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* a = qobject_cast<CZarelNetworkAnalyzer*>(w)) analyzer = a;
  if (!analyzer || !WaitUntil([&] { return analyzer->FirstRefreshDone(); }, 30000)) return 1;
  const QString prefix = QString::fromLocal8Bit(argv[2]);
  analyzer->Tabs()->setCurrentIndex(0);
  if (!Shot(analyzer).save(prefix + "-general.png")) return 1;
  analyzer->GeneralPage()->OnBnClickedOperatorList();
  if (!Shot(analyzer).save(prefix + "-operators.png")) return 1;
  analyzer->Tabs()->setCurrentIndex(1);
  if (!Shot(analyzer).save(prefix + "-cells.png")) return 1;
  analyzer->close();
  return 0;
}

// Draws the consumption monitor's pages into PNGs, to look at the layout at
// the desktop's font: quillon_consume_shot FOLDER
// writes general.png, rules.png, action-sms.png, action-tcp.png,
// action-block.png, not-connected.png and absent.png, with rules and actions set on the
// simulated module first. Under an X server (tests/app/run_under_x11.sh)
// each picture is the screen, with the window manager's frame; elsewhere the
// window alone.
#include <QApplication>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <cstdio>

#include "AtChannel.h"
#include "FakeSession.h"
#include "ModemSim.h"
#include "SimChannel.h"
#include "VeltraActions.h"
#include "VeltraDlg.h"
#include "VeltraGeneralDlg.h"
#include "VeltraRules.h"

namespace {

// Boxes go to the console.
// Boxes go to stderr, so a run shows what a user would have been told.
struct PrintSession : FakeSession {
  bool IsConnected() override { return channel != nullptr; }
  void Notify(const std::string& t) override { std::fprintf(stderr, "box: %s\n", t.c_str()); }
  bool AskYesNo(const std::string& t) override {
    Notify(t);
    return true;
  }
};

bool Shot(QWidget* w, const QString& path) {
  QTest::qWait(250);  // let the window manager frame it and Qt paint it
  QPixmap p = QGuiApplication::platformName() == QLatin1String("xcb")
                  ? QGuiApplication::primaryScreen()->grabWindow(0)
                  : w->grab();
  const bool ok = p.save(path);
  std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
  return ok;
}

void PressTab(QTabBar* bar, int index) {
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: quillon_consume_shot FOLDER\n");
    return 2;
  }
  const QString dir = QString::fromLocal8Bit(argv[1]) + "/";
  modemsim::ModemSim sim;
  if (!sim.Start()) return 1;
  PrintSession session;
  session.channel = OpenSimChannel(sim.SlavePath());
  if (!session.channel->IsOpen()) return 1;

  CVeltraDlg w(session);
  // Some rules and actions, so that the grid and the editors show values.
  ConsumeModule& m = w.Module();
  m.WriteEnaConsume("AT#ENACONSUME=2,1,12\r");
  m.WriteRule("AT#CONSUMECFG=1,7,1,60,1000000,1\r");
  m.WriteRule("AT#CONSUMECFG=2,3,0,0,50,2\r");
  m.WriteRule("AT#CONSUMECFG=4,11,1,24,2000,5\r");
  m.WriteRule("AT#CONSUMECFG=10,6,1,30,120,3\r");
  ActionForm sms;
  sms.number = 1;
  sms.enabled = true;
  sms.choice = kChoiceSms;
  sms.telephoneNumber = "+393401234567";
  sms.text = "Data limit reached on the field unit";
  m.WriteAction(sms);
  ActionForm block;
  block.number = 2;
  block.choice = kChoiceBlock;
  block.serviceIndex = 5;
  m.WriteAction(block);
  ActionForm tcp;
  tcp.number = 5;
  tcp.enabled = true;
  tcp.choice = kChoiceTcp;
  tcp.address = "192.168.100.200";
  tcp.port = "65000";
  tcp.text = "Quota OK, 90% used";
  m.WriteAction(tcp);

  w.move(80, 60);
  w.show();
  w.Attach();
  std::printf("window %dx%d\n", w.width(), w.height());
  bool ok = Shot(&w, dir + "general.png");
  PressTab(w.m_tabs->tabBar(), 1);
  PressTab(w.m_rulesPage->m_tabBar, 3);
  ok = Shot(&w, dir + "rules.png") && ok;
  PressTab(w.m_tabs->tabBar(), 2);
  ok = Shot(&w, dir + "action-sms.png") && ok;
  PressTab(w.m_actionsPage->m_tabBar, 1);
  ok = Shot(&w, dir + "action-block.png") && ok;
  PressTab(w.m_actionsPage->m_tabBar, 4);
  ok = Shot(&w, dir + "action-tcp.png") && ok;
  PressTab(w.m_tabs->tabBar(), 0);
  session.channel.reset();
  w.Attach();
  ok = Shot(&w, dir + "not-connected.png") && ok;
  // What a module without the feature shows.
  w.m_generalPage->SetNotice(QStringLiteral("M2M Veltra Consume\nnot present on this module"));
  ok = Shot(&w, dir + "absent.png") && ok;
  return ok ? 0 : 1;
}

// The main window's IoT Connectivity button and the consumption monitor it
// opens (feature slot 5), offscreen, over the simulated module: made once,
// shown and hidden like the other feature windows, attached at every
// showing and on every Connect and Disconnect while shown.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "AppTestSupport.h"
#include "CustomDlg.h"
#include "FakeClock.h"
#include "FeatureHost.h"
#include "MainDlgFixture.h"
#include "ModemSim.h"
#include "PauseClocks.h"
#include "QuillonDlg.h"
#include "Session.h"
#include "VeltraDlg.h"
#include "VeltraGeneralDlg.h"

namespace {

class ConsumeSlot : public MainDlgFixture {
 protected:
  void SetUp() override {
    MainDlgFixture::SetUp();
    services.terminalPrompt = &termPrompt;
    // The cellular module: Connect finds all it asks for.
    ASSERT_NO_FATAL_FAILURE(StartModule("cellular"));
    MakeDialog();
    dlg->m_pDisconnectClock = &clock;
    dlg->m_featureHost->consumeClock = &noPause;
  }
  CVeltraDlg* Window() { return dlg->m_featureHost->ConsumeDlg(); }
  FeatureSlots& Slots() { return dlg->m_featureHost->Slots(); }
  std::vector<std::string> TakeCommands() {
    std::vector<std::string> c = sim->Commands();
    sim->ClearReceived();
    return c;
  }

  RecordingTerminalPrompt termPrompt;
  FakeClock clock;
  NoPauseClock noPause;
};

TEST_F(ConsumeSlot, MadeOnceHiddenByItsCloseBoxAndShownAgain) {
  QTest::mouseClick(dlg->m_btnConsume, Qt::LeftButton);
  CVeltraDlg* w = Window();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(dlg->m_pVeltraDlg, w);
  EXPECT_TRUE(w->isVisible());
  EXPECT_NE(Slots().Shown(kSlotConsume), nullptr);
  EXPECT_EQ(w->m_generalPage->m_notice->text(), "module not connected");
  EXPECT_FALSE(w->TabsEnabled());
  EXPECT_TRUE(sim->Commands().empty());
  EXPECT_TRUE(prompt.shown.empty());
  EXPECT_TRUE(termPrompt.shown.empty());
  EXPECT_TRUE(termPrompt.asked.empty());

  w->close();
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(Slots().Shown(kSlotConsume), nullptr);

  // Another window hides it; its button shows the same one again.
  QTest::mouseClick(dlg->m_btnSettings, Qt::LeftButton);
  QTest::mouseClick(dlg->m_btnConsume, Qt::LeftButton);
  EXPECT_EQ(Window(), w);
  EXPECT_TRUE(w->isVisible());
  QTest::mouseClick(dlg->m_btnSettings, Qt::LeftButton);
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(Slots().Shown(kSlotConsume), nullptr);
}

TEST_F(ConsumeSlot, ConnectAndDisconnectWhileShownAreTakenUp) {
  dlg->m_btnConnect->click();
  ASSERT_TRUE(dlg->Session().IsConnected());
  TakeCommands();
  QTest::mouseClick(dlg->m_btnConsume, Qt::LeftButton);
  CVeltraDlg* w = Window();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->TabsEnabled());
  EXPECT_EQ(TakeCommands(), (std::vector<std::string>{"AT#ENACONSUME?", "AT#IPCONSUMECFG?", "AT#ENACONSUME?",
                                                       "AT#CONSUMECFG?", "AT#EVMONI?", "AT#IPCONSUMECFG?"}));
  // The module's answers are in the terminal.
  EXPECT_TRUE(termPrompt.shown.empty());
  EXPECT_TRUE(termPrompt.asked.empty());

  dlg->m_btnDisconnect->click();
  EXPECT_EQ(w->m_generalPage->m_notice->text(), "module not connected");
  EXPECT_FALSE(w->TabsEnabled());
  sim->ClearReceived();
  // Nothing left that could reach for the old channel.
  QTest::mouseClick(w->m_tabs->tabBar(), Qt::LeftButton, Qt::NoModifier,
                    w->m_tabs->tabBar()->tabRect(1).center());
  EXPECT_TRUE(sim->Commands().empty());

  dlg->m_btnConnect->click();
  ASSERT_TRUE(dlg->Session().IsConnected());
  EXPECT_TRUE(w->TabsEnabled());
  EXPECT_FALSE(w->m_generalPage->NoticeShown());
  EXPECT_TRUE(termPrompt.shown.empty());
  EXPECT_TRUE(termPrompt.asked.empty());
  dlg->m_btnDisconnect->click();
}

}  // namespace

// The Settings window in its feature slot, wired as the main dialog wires it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTabWidget>

#include "CPortSettingsDlg.h"
#include "CSettingsDlg.h"
#include "FakeFtdiEnum.h"
#include "QtFeatureWindow.h"
#include "QtPrinters.h"
#include "SettingsHost.h"

namespace {

class MainDialog : public IFeatureHost, public ISettingsHost {
 public:
  MainDialog() : table(*this) {
    main.setGeometry(100, 100, 400, 300);
    main.show();
  }

  // IFeatureHost
  DockRect MainRect() const override { return ToDockRect(main.frameGeometry()); }
  bool IsConnected() const override { return connected; }
  void BeginWaitCursor() override {}
  void EndWaitCursor() override {}
  void SetButtonEnabled(int, bool) override {}
  void ShowMessage(const std::string& text) override { messages << QString::fromStdString(text); }
  std::unique_ptr<IFeatureWindow> CreateFeatureWindow(int slot) override {
    if (slot != kSlotSettings) return nullptr;
    settings = new CSettingsDlg(*this, &main);
    CSettingsDlg* dlg = settings;
    QtFeatureWindow::Steps steps;
    steps.prepare = [dlg](bool, bool justCreated) { dlg->PrepareForShow(justCreated); };
    return std::make_unique<QtFeatureWindow>(dlg, table, slot, steps, 0);
  }

  // ISettingsHost
  SettingsValues& Settings() override { return values; }
  bool IsConnectEnabled() const override { return !connected; }
  bool IsDisconnectEnabled() const override { return connected; }
  void Connect() override { connected = true; }
  void Disconnect() override { connected = false; }
  void SetStatusPane(int, const QString&) override {}
  void SettingsClosed() override { table.OnWindowClosed(kSlotSettings); }
  std::vector<PortInfo> DiscoverPorts() override { return {{"/dev/ttyUSB0", "Acme"}}; }
  IFtdiEnum& Ftdi() override { return ftdi; }
  void ShowMessage(const QString& text, bool) override { messages << text; }

  QWidget main;
  FeatureSlots table;
  CSettingsDlg* settings = nullptr;
  SettingsValues values;
  bool connected = false;
  FakeFtdiEnum ftdi;
  QStringList messages;
};

TEST(SettingsSlot, OpensOnceReopensDockedAndClosingFreesTheSlot) {
  MainDialog m;
  m.values.m_strComPort = "FTDI(SPI)";
  m.ftdi.devices = 1;

  ASSERT_TRUE(m.table.Open(kSlotSettings));
  ASSERT_NE(m.settings, nullptr);
  EXPECT_TRUE(m.settings->isVisible());
  EXPECT_EQ(m.table.Shown(kSlotSettings)->WindowRect(), ToDockRect(m.settings->frameGeometry()));
  EXPECT_EQ(m.ftdi.countCalls, 1) << "the first opening fills the SPI list";
  EXPECT_EQ(m.settings->m_portPage->GetSpiDevice(), 1);

  // Its first showing docks it beside the main window.
  ASSERT_TRUE(m.table.IsDocked(kSlotSettings));
  EXPECT_EQ(m.settings->frameGeometry().topLeft(), QPoint(m.MainRect().right, m.MainRect().top));
  m.settings->OnOK();
  EXPECT_EQ(m.table.Shown(kSlotSettings), nullptr);
  EXPECT_EQ(m.values.m_nFtdiDevice, 1);

  // Hidden while docked; the main window moves; the button brings it back beside it.
  m.main.move(m.main.pos() + QPoint(40, 30));
  m.table.OnMainMoved();
  ASSERT_TRUE(m.table.Open(kSlotSettings));
  const DockRect main = m.MainRect();
  EXPECT_EQ(m.settings->frameGeometry().topLeft(), QPoint(main.right, main.top));
  EXPECT_EQ(m.ftdi.countCalls, 1) << "later openings leave the SPI list alone";
  EXPECT_TRUE(m.messages.isEmpty());
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

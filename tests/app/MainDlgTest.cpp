// The main window offscreen: layout, About, Esc, close.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include "CustomDlg.h"
#include "MMStatusBar.h"
#include "FeatureHost.h"
#include "AppTestSupport.h"
#include "QuillonDlg.h"
#include "TransparentControls.h"
#include "TreeCtrlX.h"

namespace {

class MainDlg : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    services = TestServices(store, secrets, prompt, tmp.path());
  }
  std::unique_ptr<CQuillonDlg> Make() {
    auto dlg = std::make_unique<CQuillonDlg>(services);
    dlg->OnInitDialog();
    return dlg;
  }
  // Started over the settings file, with no box shown yet.
  std::unique_ptr<CQuillonDlg> StartWith(QSettingsStore& file) {
    prompt.shown.clear();
    services.settings = &file;
    return Make();
  }
  QTemporaryDir tmp;
  FakeSettingsStore store;
  RunOnlySecretStore secrets;
  RecordingPrompt prompt;
  QuillonServices services;
};

TEST_F(MainDlg, EightButtonsInsideTheClientAreaWithoutOverlap) {
  auto dlg = Make();
  EXPECT_EQ(dlg->size(), QSize(400, 400));
  EXPECT_EQ(dlg->windowTitle(), "Quillon");
  struct Expect {
    QToolButton* button;
    const char* name;
    const char* tooltip;
  };
  const std::vector<Expect> buttons = {
      {dlg->m_btnSms, "m_btnSms", "SMS Messaging"},
      {dlg->m_btnSettings, "m_btnSettings", "Settings"},
      {dlg->m_btnPhonebook, "m_btnPhonebook", "SIM phonebook"},
      {dlg->m_btnConnect, "m_btnConnect", "Connect"},
      {dlg->m_btnDisconnect, "m_btnDisconnect", "Disconnect"},
      {dlg->m_btnCalls, "m_btnCalls", "Calls"},
      {dlg->m_btnConsume, "m_btnConsume", "IoT Connectivity"},
      {dlg->m_btnAtTerminal, "m_btnAtTerminal", "AT Terminal"}};
  const QRect client = dlg->rect();
  for (size_t i = 0; i < buttons.size(); ++i) {
    const Expect& e = buttons[i];
    SCOPED_TRACE(e.name);
    ASSERT_EQ(dlg->findChild<QToolButton*>(e.name), e.button);
    EXPECT_TRUE(e.button->isVisible());
    EXPECT_EQ(e.button->toolTip(), e.tooltip);
    EXPECT_TRUE(e.button->text().isEmpty());
    EXPECT_FALSE(e.button->icon().isNull());
    EXPECT_TRUE(client.contains(e.button->geometry()));
    for (size_t j = i + 1; j < buttons.size(); ++j)
      EXPECT_FALSE(e.button->geometry().intersects(buttons[j].button->geometry()))
          << "overlaps " << buttons[j].name;
  }
  EXPECT_EQ(dlg->m_btnSms->geometry(), QRect(10, 10, 120, 120));
  EXPECT_EQ(dlg->m_btnDisconnect->geometry(), QRect(278, 148, 104, 104));
  EXPECT_EQ(dlg->m_btnConsume->geometry(), QRect(148, 278, 104, 104));
  EXPECT_FALSE(dlg->m_btnDisconnect->isEnabled());
  EXPECT_TRUE(dlg->m_btnConnect->isEnabled());
  for (QToolButton* hidden : {dlg->m_btnExit, dlg->m_btnTermLog, dlg->m_btn1011})
    EXPECT_TRUE(hidden->isHidden());
}

// The picture of a button in the window as drawn now.
QImage ButtonPicture(CQuillonDlg& dlg, QToolButton* b) {
  return dlg.grab(b->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
}

TEST_F(MainDlg, HoveredRoundButtonShowsItsLitPictureAndKeepsItsCornersTransparent) {
  auto dlg = Make();
  for (QToolButton* b : {dlg->m_btnSms, dlg->m_btnConnect}) {
    SCOPED_TRACE(b->objectName().toStdString());
    const QImage rest = ButtonPicture(*dlg, b);
    b->setAttribute(Qt::WA_UnderMouse, true);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(b, &enter);
    const QImage hot = ButtonPicture(*dlg, b);
    b->setAttribute(Qt::WA_UnderMouse, false);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(b, &leave);
    ASSERT_EQ(rest.size(), hot.size());
    EXPECT_NE(rest, hot);  // the lit picture shows
    // Outside the disc the window's background shows, hovered or not.
    const int w = rest.width(), h = rest.height();
    for (QPoint corner : {QPoint(1, 1), QPoint(w - 2, 1), QPoint(1, h - 2), QPoint(w - 2, h - 2),
                          QPoint(6, 6), QPoint(w - 7, h - 7)})
      EXPECT_EQ(hot.pixel(corner), rest.pixel(corner)) << corner.x() << "," << corner.y();
  }
}

TEST_F(MainDlg, InfoLabelsRestDisabledWithTheirTexts) {
  auto dlg = Make();
  const std::vector<std::pair<CTransparentCStatic*, const char*>> labels = {
      {dlg->m_staticImeiLabel, "IMEI:"},
      {dlg->m_staticManufacturerLabel, "Manufacturer:"},
      {dlg->m_staticModelLabel, "Model:"},
      {dlg->m_staticFwReleaseLabel, "Fw Release:"}};
  for (auto [label, text] : labels) {
    EXPECT_EQ(label->text(), text);
    EXPECT_FALSE(label->isEnabled());
    EXPECT_EQ(label->font().weight(), QFont::Bold);
  }
  for (CTransparentCStatic* value :
       {dlg->m_staticImei, dlg->m_staticManufacturer, dlg->m_staticModel, dlg->m_staticFwRelease}) {
    EXPECT_TRUE(value->text().isEmpty());
    EXPECT_EQ(value->font().weight(), QFont::Black);
  }
}

TEST_F(MainDlg, StartUpLoadsTheSettingsAndCopiesTheTimeStampFlags) {
  store.exists = true;
  store.values = {{"TimeInMainTab", 1}, {"TimeInMainTabOUT", 0}, {"TimerSeq", 12}};
  auto dlg = Make();
  EXPECT_EQ(dlg->m_nTimerSeq, 12);
  EXPECT_EQ(dlg->m_bTimeStampIn, 1);
  EXPECT_EQ(dlg->m_bTimeStampOut, 0);
  EXPECT_EQ(dlg->m_nFtdiDevice, 2);
  EXPECT_EQ(dlg->Settings().m_nTimerSeq, 12);
}

TEST_F(MainDlg, StatusBarShowsTheSavedPortAndSpeedAtStartAndTheEndOfALongPath) {
  const QString path = "/dev/serial/by-id/usb-Zarel_LTE_Module_0123456789-if03-port0";
  store.exists = true;
  store.values = {{"ComPort", path.toStdString()}, {"ComSpeed", std::string("921600")}};
  auto dlg = Make();
  MMStatusBar* bar = dlg->m_pCustomDlg->StatusBar();
  EXPECT_EQ(bar->PaneText(CCustomDlg::kPanePort), path);
  EXPECT_EQ(bar->PaneText(CCustomDlg::kPaneSpeed), "921600");
  QTest::mouseClick(dlg->m_btnAtTerminal, Qt::LeftButton);
  auto* pane = bar->findChild<QWidget*>("statusPane1");
  ASSERT_NE(pane, nullptr);
  const QList<QLabel*> labels = pane->findChildren<QLabel*>();  // its icon, then its text
  ASSERT_EQ(labels.size(), 2);
  QLabel* label = labels.back();
  const QString shown = bar->ShownPaneText(CCustomDlg::kPanePort);
  EXPECT_EQ(label->text(), shown);
  // The end of the path, which tells the ports apart, fits in the pane.
  EXPECT_TRUE(shown.endsWith("port0")) << shown.toStdString();
  EXPECT_LT(shown.size(), path.size());
  EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width());
  EXPECT_EQ(bar->PaneTip(CCustomDlg::kPanePort), path);
  // A short name is shown whole, with the pane's own tip.
  dlg->m_pCustomDlg->SetStatusPaneText(CCustomDlg::kPanePort, "COM1");
  EXPECT_EQ(bar->ShownPaneText(CCustomDlg::kPanePort), "COM1");
  EXPECT_EQ(bar->PaneTip(CCustomDlg::kPanePort), "Port");
}

TEST_F(MainDlg, FailedLoadShowsItsMessageAndStartsWithDefaults) {
  store.failCreate = true;
  auto dlg = Make();
  EXPECT_EQ(prompt.shown, (std::vector<std::string>{"failed to create port registry"}));
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(dlg->m_nComFlowControl, 1);
  EXPECT_EQ(dlg->m_nTimerSeq, 4);
}

// The settings file as the user left it.
void WriteBytes(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// Start and close over the real settings file holding a line it cannot
// read: the user's port and speed survive, the line is named, and numbers
// that overflowed the terminal come in range.
TEST_F(MainDlg, ASettingsLineThatCannotBeReadCostsNoSavedValueFromStartToClose) {
  const QString path = tmp.path() + "/Zarel/Vantorel.conf";
  ASSERT_NO_FATAL_FAILURE(WriteBytes(
      path, "ComPort=/dev/ttyUSB3\nComSpeed=9600\n# note\nPaneScrollbackLines=1717986919\nTimerSeq=2147484\n"));
  QSettingsStore file(path.toStdString());
  auto dlg = StartWith(file);
  EXPECT_EQ(dlg->m_strComPort, "/dev/ttyUSB3");
  EXPECT_EQ(dlg->m_strComSpeed, "9600");
  EXPECT_EQ(dlg->m_nPaneScrollbackLines, kMaxPaneScrollbackLines);
  EXPECT_EQ(dlg->m_nTimerSeq, 180);
  EXPECT_EQ(dlg->m_pCustomDlg->StatusBar()->PaneText(CCustomDlg::kPanePort), "/dev/ttyUSB3");
  ASSERT_EQ(prompt.shown.size(), 1u);
  EXPECT_NE(prompt.shown[0].find("# note"), std::string::npos) << prompt.shown[0];
  EXPECT_TRUE(dlg->close());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray text = f.readAll();
  EXPECT_TRUE(text.contains("ComPort=/dev/ttyUSB3")) << text.constData();
  EXPECT_TRUE(text.contains("ComSpeed=9600"));
  EXPECT_TRUE(text.contains("TimerSeq=2147484"));  // as the user wrote it
  EXPECT_EQ(prompt.shown.size(), 1u);
}

// Every key of the table as a line of the settings file, one line that the
// file cannot read after the first `before` of them.
QByteArray EveryKeyAndANote(size_t before) {
  size_t count = 0;
  const SettingEntry* table = SettingsTable(&count);
  QByteArray text;
  for (size_t i = 0; i < count; ++i) {
    const SettingEntry& e = table[i];
    if (i == before) text += "# note\n";
    if (e.kind == SettingKind::Pin) continue;
    const QByteArray name(e.name);
    text += name + "=" +
            (name == "ComPort" ? "/dev/ttyUSB3" : e.kind == SettingKind::Text ? "kept" : "1") + "\n";
  }
  return text;
}

QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// With every key present the load writes nothing, so the close found the
// line that cannot be read still there and showed the same message again,
// word for word. It is shown once a run; the close writes the file without
// it, the copy keeps it.
TEST_F(MainDlg, ALineThatCannotBeReadIsNamedOnceFromStartToClose) {
  const QString path = tmp.path() + "/Zarel/Vantorel.conf";
  const QByteArray text = EveryKeyAndANote(3);
  ASSERT_NO_FATAL_FAILURE(WriteBytes(path, text));
  QSettingsStore file(path.toStdString());
  auto dlg = StartWith(file);
  ASSERT_EQ(prompt.shown.size(), 1u);
  EXPECT_NE(prompt.shown[0].find("line 4: \"# note\" (could not be read)"), std::string::npos) << prompt.shown[0];
  EXPECT_EQ(ReadBytes(path), text);  // nothing written at the start
  dlg->m_nTimerSeq = 17;
  dlg->windowHandle()->close();  // the window system's close request
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_EQ(prompt.shown.size(), 1u) << prompt.shown.back();
  const QByteArray now = ReadBytes(path);
  EXPECT_TRUE(now.contains("ComPort=/dev/ttyUSB3")) << now.constData();
  EXPECT_TRUE(now.contains("TimerSeq=17"));
  EXPECT_FALSE(now.contains("note"));
  EXPECT_EQ(ReadBytes(path + ".bak"), text);
}

// Every name a copy could take holds something else: nothing is written, and
// the close says why instead of "failed to set COM port registry value";
// the load, with keys missing, tried no fill and said nothing of one.
TEST_F(MainDlg, WithoutACopyOfTheLinesPassedOverTheCloseSaysTheFileIsNotWritten) {
  const QString path = tmp.path() + "/Zarel/Vantorel.conf";
  QDir().mkpath(tmp.path() + "/Zarel");
  for (int n = 0; n < 10; ++n) {
    QFile copy(path + ".bak" + (n ? "." + QString::number(n) : QString()));
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write("something else " + QByteArray::number(n));
  }
  for (const QByteArray& text : {EveryKeyAndANote(3), QByteArray("ComPort=/dev/ttyUSB3\n# note\n")}) {
    SCOPED_TRACE(text.constData());
    ASSERT_NO_FATAL_FAILURE(WriteBytes(path, text));
    QSettingsStore file(path.toStdString());
    auto dlg = StartWith(file);
    EXPECT_EQ(dlg->m_strComPort, "/dev/ttyUSB3");
    ASSERT_EQ(prompt.shown.size(), 1u) << prompt.shown[0];
    EXPECT_NE(prompt.shown[0].find("# note"), std::string::npos) << prompt.shown[0];
    EXPECT_NE(prompt.shown[0].find("No copy of the settings file could be kept"), std::string::npos)
        << prompt.shown[0];
    dlg->m_nTimerSeq = 17;
    dlg->windowHandle()->close();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(prompt.shown, (std::vector<std::string>{prompt.shown[0], kNotWrittenWithoutCopy}));
    EXPECT_EQ(ReadBytes(path), text);
  }
}

// A note line with one quote took the lines after it into itself, a note
// line ending in a backslash took the next line into a key of a group of its
// own: the port and the delay were lost, and the close wrote the defaults
// over them. From start to close, with the window system's close request.
TEST_F(MainDlg, ANoteLineThatRunsOnCostsNoSavedValueFromStartToClose) {
  const QString path = tmp.path() + "/Zarel/Vantorel.conf";
  struct Case {
    QByteArray note;
    const char* why;
  };
  for (const Case& c : {Case{"# port of the \"blue board", "a quote is not closed"},
                        Case{"# old port: C:\\", "it ends in a backslash"}}) {
    SCOPED_TRACE(c.note.constData());
    const QByteArray text = "ComSpeed=9600\n" + c.note + "\nComPort=/dev/ttyUSB3\nTimerSeq=9\n";
    QFile::remove(path + ".bak");
    ASSERT_NO_FATAL_FAILURE(WriteBytes(path, text));
    QSettingsStore file(path.toStdString());
    auto dlg = StartWith(file);
    EXPECT_EQ(dlg->m_strComPort, "/dev/ttyUSB3");
    EXPECT_EQ(dlg->m_nTimerSeq, 9);
    EXPECT_EQ(dlg->m_strComSpeed, "9600");
    ASSERT_EQ(prompt.shown.size(), 1u);
    const std::string& box = prompt.shown[0];
    EXPECT_NE(box.find("line 2: \"" + c.note.toStdString() + "\" (could not be read: " + c.why + ")"),
              std::string::npos)
        << box;
    EXPECT_EQ(box.find("ComPort:"), std::string::npos) << box;
    EXPECT_NE(box.find("kept as it was in " + (path + ".bak").toStdString()), std::string::npos) << box;
    EXPECT_EQ(ReadBytes(path + ".bak"), text);
    dlg->windowHandle()->close();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(prompt.shown.size(), 1u) << prompt.shown.back();
    const QByteArray now = ReadBytes(path);
    EXPECT_TRUE(now.contains("ComPort=/dev/ttyUSB3")) << now.constData();
    EXPECT_TRUE(now.contains("TimerSeq=9")) << now.constData();
    EXPECT_TRUE(now.contains("ComSpeed=9600")) << now.constData();
    EXPECT_FALSE(now.contains("port of")) << now.constData();
    EXPECT_FALSE(now.contains("old port")) << now.constData();
    EXPECT_FALSE(now.contains("COM1")) << now.constData();
    EXPECT_EQ(ReadBytes(path + ".bak"), text);
  }
}

// A key line that runs on cannot be read as it stands: its value is not
// used, named with the value used instead, and the close does not write that
// one over it.
TEST_F(MainDlg, AKeyLineThatRunsOnIsNamedAndNotOverwritten) {
  const QString path = tmp.path() + "/Zarel/Vantorel.conf";
  const QByteArray text = "ComPort=/dev/ttyUSB3\\\nTimerSeq=9\n";
  ASSERT_NO_FATAL_FAILURE(WriteBytes(path, text));
  QSettingsStore file(path.toStdString());
  auto dlg = StartWith(file);
  EXPECT_EQ(dlg->m_strComPort, "COM1");
  EXPECT_EQ(dlg->m_nTimerSeq, 9);
  ASSERT_EQ(prompt.shown.size(), 1u);
  EXPECT_NE(prompt.shown[0].find("line 1: \"ComPort=/dev/ttyUSB3\\\" (could not be read: it ends in a backslash)"),
            std::string::npos)
      << prompt.shown[0];
  EXPECT_NE(prompt.shown[0].find("ComPort: could not be read; \"COM1\" is used"), std::string::npos)
      << prompt.shown[0];
  dlg->windowHandle()->close();
  EXPECT_FALSE(dlg->isVisible());
  const QByteArray now = ReadBytes(path);
  EXPECT_FALSE(now.contains("ComPort")) << now.constData();
  EXPECT_TRUE(now.contains("TimerSeq=9")) << now.constData();
  EXPECT_EQ(ReadBytes(path + ".bak"), text);
}

TEST_F(MainDlg, AboutBoxOnF1) {
  auto dlg = Make();
  dlg->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
  QString title, text;
  // Polls until the About box is up, reads it and closes it.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == dlg.get()) return;
    title = modal->windowTitle();
    if (auto* label = modal->findChild<QLabel*>("aboutText")) text = label->text();
    poll.stop();
    modal->close();
  });
  poll.start(5);
  QTest::keyClick(dlg.get(), Qt::Key_F1);
  EXPECT_EQ(title, "About Quillon");
  EXPECT_EQ(text, "Quillon v. 4.2.1");
  EXPECT_TRUE(dlg->actions().contains(dlg->m_actAbout));
  EXPECT_EQ(dlg->contextMenuPolicy(), Qt::ActionsContextMenu);
}

TEST_F(MainDlg, EscLeavesTheWindowOpenAndWritesNothing) {
  auto dlg = Make();
  store.writes.clear();
  QTest::keyClick(dlg.get(), Qt::Key_Escape);
  dlg->reject();
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_TRUE(store.writes.empty());
}

// That nothing reaches the module on close is checked end to end against the
// simulated module (ConnectE2E.ClosingWhileConnectedSendsNothing).
TEST_F(MainDlg, CloseWritesTheSettingsAndStopsTheReceiveLoop) {
  auto dlg = Make();
  dlg->m_bConnected = true;
  dlg->m_nTimerSeq = 17;
  dlg->m_strPin = "1357";
  store.writes.clear();
  EXPECT_TRUE(dlg->close());
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_EQ(std::get<int32_t>(store.values["TimerSeq"]), 17);
  size_t tableSize = 0;
  SettingsTable(&tableSize);
  EXPECT_EQ(store.writes.size(), tableSize - 1);  // all but the PIN
  EXPECT_EQ(store.values.count("CPIN_pin"), 0u);
  std::string pin;
  ASSERT_EQ(secrets.Lookup(kPinSecretName, pin), SecretStatus::Ok);
  EXPECT_EQ(pin, "1357");
  EXPECT_TRUE(dlg->m_bRxStop.load());
  EXPECT_FALSE(dlg->m_pRxThread);
}

TEST_F(MainDlg, FailedSaveShowsItsMessageAndStillCloses) {
  auto dlg = Make();
  store.failWrite = {"ComSpeed"};
  EXPECT_TRUE(dlg->close());
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_EQ(prompt.shown, (std::vector<std::string>{"failed to set COM speed registry value"}));
}

TEST_F(MainDlg, DeviceWatcherThatCannotStartIsReportedOnceAndStartUpGoesOn) {
  services.watchDevices = true;
  services.deviceEventSource = "no-such-source";
  store.exists = true;
  store.values = {{"TimerSeq", 8}};
  auto dlg = Make();
  ASSERT_EQ(prompt.shown.size(), 1u);
  EXPECT_EQ(prompt.shown[0].rfind("Can't register device notification: ", 0), 0u) << prompt.shown[0];
  EXPECT_GT(prompt.shown[0].size(), std::string("Can't register device notification: ").size());
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(dlg->m_nTimerSeq, 8);
}

}  // namespace

namespace {

TEST_F(MainDlg, TerminalIsCreatedHiddenAndItsButtonShowsIt) {
  store.exists = true;
  store.values = {{"EnableHexTabLog", 1}, {"TimeInMainTab", 0}};
  auto dlg = Make();
  ASSERT_NE(dlg->m_pCustomDlg, nullptr);
  EXPECT_FALSE(dlg->m_pCustomDlg->isVisible());
  auto* hex = dlg->m_pCustomDlg->findChild<QCheckBox*>("m_chkHexView");
  auto* stamp = dlg->m_pCustomDlg->findChild<QCheckBox*>("m_chkTimeStamp");
  ASSERT_TRUE(hex && stamp);
  EXPECT_TRUE(hex->isChecked());
  EXPECT_FALSE(stamp->isChecked());
  QTest::mouseClick(dlg->m_btnAtTerminal, Qt::LeftButton);
  EXPECT_TRUE(dlg->m_pCustomDlg->isVisible());
  EXPECT_NE(dlg->m_featureHost->Slots().Shown(kSlotAtTerminal), nullptr);
  // The box writes the setting back, so close saves what the user chose.
  hex->click();
  EXPECT_EQ(dlg->m_bEnableHexTabLog, 0);
}

}  // namespace

namespace {

TEST_F(MainDlg, LongIdentityValueIsDrawnSmallerNotCut) {
  auto dlg = Make();
  const QString imei = "356938035643809";
  dlg->SetInfoValue(dlg->m_staticImei, imei);
  EXPECT_EQ(dlg->m_staticImei->text(), imei);
  EXPECT_EQ(dlg->m_staticImei->size(), QSize(110, 15));
  EXPECT_LE(QFontMetrics(dlg->m_staticImei->font()).horizontalAdvance(imei), 110);
  dlg->SetInfoValue(dlg->m_staticImei, "Zarel");
  EXPECT_EQ(dlg->m_staticImei->font().pointSizeF(), dlg->m_fontInfoValue.pointSizeF());
}

}  // namespace

namespace {

TEST_F(MainDlg, TheCommandTreeHidesTheFilesOfTheSettingsAndCloseSavesAToggle) {
  store.exists = true;
  store.values = {{"Hide_Unhide_1", 1}};
  auto dlg = Make();
  CTreeCtrlX* tree = dlg->m_pCustomDlg->CommandTree();
  QStringList roots;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) roots << tree->topLevelItem(i)->text(0);
  EXPECT_EQ(roots, (QStringList{"File 0 Test 0", "File 2 Test 0"}));
  EXPECT_FALSE(QFile::exists(tmp.path() + "/DATA/ATCommands_Custom1.txt"));

  dlg->m_pCustomDlg->show();
  QCoreApplication::processEvents();
  const QRect r = tree->visualItemRect(tree->topLevelItem(0));
  ASSERT_TRUE(tree->PrepareMenu(QPoint(r.left() + 4, r.center().y())));
  tree->RunMenuCommand(kCmdHide0 + 2);
  EXPECT_EQ(tree->topLevelItemCount(), 1);
  EXPECT_TRUE(dlg->close());
  EXPECT_EQ(std::get<int32_t>(store.values["Hide_Unhide_1"]), 1);
  EXPECT_EQ(std::get<int32_t>(store.values["Hide_Unhide_2"]), 1);
  EXPECT_EQ(std::get<int32_t>(store.values["Hide_Unhide_0"]), 0);
}

}  // namespace

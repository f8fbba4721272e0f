#include "Connect.h"

#include <gtest/gtest.h>

#include "FakeHosts.h"
#include "FakeLink.h"

namespace {

TEST(ConnectConfig, RecordFromTheSettings) {
  struct Case {
    int parity, data, stop, flow;
    const char* format;
    const char* flowText;
  };
  const Case cases[] = {
      {0, 0, 0, 0, "N81", "N"}, {1, 0, 0, 2, "E81", "H"}, {2, 1, 1, 1, "O72", "N"},
      {3, 0, 1, 2, "M82", "H"}, {4, 1, 0, 0, "S71", "N"}, {7, 5, -1, 3, "N81", "N"},
      {-1, 2, 2, 2, "N81", "H"},
  };
  for (const Case& c : cases) {
    ConnectSettings s;
    s.comPort = "/dev/ttyUSB%d";  // format characters stay as they are
    s.comSpeed = "115200";
    s.comParity = c.parity;
    s.comDataBits = c.data;
    s.comStopBits = c.stop;
    s.comFlowControl = c.flow;
    CChnlConfig cfg = BuildChnlConfig(s);
    EXPECT_EQ(cfg.ChnlFormat, c.format) << c.parity << c.data << c.stop;
    EXPECT_EQ(cfg.ChnlFlow, c.flowText) << c.flow;
    EXPECT_EQ(cfg.ChnlType, kChnlSerial);
    EXPECT_EQ(cfg.ChnlPort, "/dev/ttyUSB%d");
    EXPECT_EQ(cfg.ChnlSpeed, "115200");
    EXPECT_EQ(cfg.ChnlMaxSpeed, "115200");
  }
}

TEST(ConnectConfig, OnlyTheBridgeEntrySelectsTheSpiBridge) {
  struct Case {
    const char* port;
    int type;
  };
  const Case cases[] = {{"FTDI(SPI)", kChnlSpi},
                        {"FTDI", kChnlSpi},
                        {"ftdi(SPI)", kChnlSerial},
                        {"/dev/ttyUSB0 (FTDI FT232R)", kChnlSerial},
                        {"/dev/ttyUSB0", kChnlSerial}};
  for (const Case& c : cases) {
    ConnectSettings s;
    s.comPort = c.port;
    EXPECT_EQ(BuildChnlConfig(s).ChnlType, c.type) << c.port;
  }
}

ModuleScript CellularModule() {
  ModuleScript m;
  m.answers = {{"ATE1", ""},
               {"AT+YLC?", ""},
               {"AT+CGSN", "356938035643809"},
               {"AT+CGMI", " Tarvex "},
               {"AT+CGMM", "LE910C1-EU"},
               {"AT#SWPKGV", "25.30.226-P0F"},
               {"AT+CPIN?", "+CPIN: READY"}};
  return m;
}

struct NoLoss : IPortLossSink {
  void PortLost() override {}
};

struct ConnectRun {
  FakeHost host;
  NoLoss portLoss;
  ReceiveFlags flags;
  FakeStarter starter;
  FakeFtdiEnum ftdi;
  ConnectSettings settings;
  ConnectState state;

  ConnectRun() {
    settings.comPort = "/dev/pts/7";
    settings.comSpeed = "115200";
  }
  void Module(const ModuleScript& m) {
    host.link->responder = [m](const std::string& w) { return m(w); };
  }
  bool Go() {
    ConnectContext ctx{host, flags, starter, nullptr, &ftdi, &portLoss};
    return RunConnect(ctx, settings, state);
  }
  std::vector<std::string> Cmds() const { return Commands(*host.link); }
};

TEST(Connect, CellularModuleIsIdentifiedShownAndTheLoopStartsOnAFlushedChannel) {
  ConnectRun r;
  ModuleScript module = CellularModule();
  module.answers["AT+CGMM"] = " MODEM 900 ";  // blanks around the value
  r.Module(module);
  r.flags.stop = true;
  r.flags.pause.Raise();
  r.flags.pause.Raise();
  r.settings.autoEnterPin = true;
  r.settings.pin = "1234";
  r.host.link->lineCalls.clear();
  r.host.link->linesFail = true;  // a pseudo-terminal has no modem lines
  ASSERT_TRUE(r.Go());
  EXPECT_EQ(r.host.link->lineCalls, (std::vector<std::string>{"RTS1", "DTR1"}));
  EXPECT_EQ(r.Cmds().front(), "ATE1");
  EXPECT_EQ(r.Cmds().back(), "AT+CPIN?");
  EXPECT_EQ(r.host.shown[0], "IMEI:356938035643809");
  // Values are shown without the blanks around them.
  EXPECT_EQ(r.host.shown[1], "Manufacturer:Tarvex");
  EXPECT_EQ(r.host.shown[2], "Model:MODEM 900");
  EXPECT_EQ(r.host.shown[3], "Fw Release:25.30.226");
  EXPECT_EQ(r.state.manufacturer, "Tarvex");
  EXPECT_TRUE(r.state.tarvexModule);
  EXPECT_FALSE(r.state.echoError);
  EXPECT_FALSE(r.state.numericResults);
  EXPECT_TRUE(r.state.connected);
  EXPECT_FALSE(r.flags.stop);
  EXPECT_FALSE(r.flags.pause.IsRaised());
  ASSERT_EQ(r.starter.blocks.size(), 1u);
  EXPECT_EQ(r.starter.blocks[0].channel, r.host.link);
  EXPECT_EQ(r.starter.blocks[0].terminal, &r.host.sink);
  EXPECT_EQ(r.starter.blocks[0].portLoss, &r.portLoss);
  EXPECT_EQ(r.starter.unreadAtStart, 0);
  EXPECT_EQ(r.host.events, (std::vector<std::string>{"abort+", "busy", "drop", "open",
                                                      "connected", "abort-"}));
  EXPECT_TRUE(r.host.messages.empty());
  // the handshake answer and the identification traffic reach the terminal
  EXPECT_EQ(r.host.sink.all.rfind("ATE1\r\r\nOK\r\n", 0), 0u);
  EXPECT_NE(r.host.sink.all.find("AT+CGMM\r"), std::string::npos);
}

TEST(Connect, SilentModuleGivesTheTimeoutMessageAndLeavesConnectAvailable) {
  ConnectRun r;
  uint64_t start = r.host.link->now;
  EXPECT_FALSE(r.Go());
  EXPECT_EQ(r.Cmds(), (std::vector<std::string>{"ATE1", "ATE1"}));
  EXPECT_EQ(r.host.link->now - start, 100u + 1000u + 2000u);
  EXPECT_EQ(r.host.messages, (std::vector<std::string>{"Timeout\nNo Response while expecting \"OK\""}));
  EXPECT_EQ(r.host.sink.all, " - - - Timeout - - - \r\n");
  EXPECT_FALSE(r.host.hasChannel);
  EXPECT_FALSE(r.state.connected);
  EXPECT_TRUE(r.starter.blocks.empty());
  EXPECT_EQ(r.host.events.back(), "abort-");
  EXPECT_NE(std::find(r.host.events.begin(), r.host.events.end(), "failed"), r.host.events.end());
  // a second press repeats the whole procedure
  r.host.events.clear();
  EXPECT_FALSE(r.Go());
  EXPECT_EQ(r.Cmds().size(), 4u);
}

TEST(Connect, HandshakeForms) {
  struct Case {
    const char* name;
    bool echo;
    bool numeric;
    const char* ate1Raw;  // null: the script's own answer
    bool presetNumeric;
    bool echoError;
    bool numericResults;
    size_t ate1Sent;
  };
  const Case cases[] = {
      {"verbose", true, false, nullptr, true, false, false, 1},  // flags start from 0
      {"numeric", true, true, nullptr, false, false, true, 2},
      {"refused with echo", true, false, "\r\nERROR\r\n", false, false, false, 1},
      {"refused without echo", false, false, "\r\nERROR\r\n", false, true, false, 1},
  };
  for (const Case& c : cases) {
    ConnectRun r;
    ModuleScript m = CellularModule();
    m.echo = c.echo;
    m.numeric = c.numeric;
    if (c.ate1Raw) m.raw["ATE1"] = c.ate1Raw;
    r.Module(m);
    r.state.numericResults = c.presetNumeric;
    r.state.echoError = true;
    ASSERT_TRUE(r.Go()) << c.name;
    EXPECT_EQ(r.state.echoError, c.echoError) << c.name;
    EXPECT_EQ(r.state.numericResults, c.numericResults) << c.name;
    auto cmds = r.Cmds();
    EXPECT_EQ(static_cast<size_t>(std::count(cmds.begin(), cmds.end(), "ATE1")), c.ate1Sent)
        << c.name;
  }
}

TEST(Connect, WithoutInitialCommandsNoHandshakeNoIdentityButPinAndLoop) {
  ConnectRun r;
  r.Module(CellularModule());
  r.settings.sendInitialATCommands = 0;
  r.settings.autoEnterPin = true;
  r.settings.pin = "1234";
  r.state.ident.band = "3";  // from an earlier connection
  r.state.ident.imei = "1";
  ASSERT_TRUE(r.Go());
  EXPECT_EQ(r.Cmds(), (std::vector<std::string>{"AT+CPIN?"}));
  EXPECT_TRUE(r.host.shown.empty());
  EXPECT_TRUE(r.state.ident.band.empty());
  EXPECT_TRUE(r.state.ident.imei.empty());
  EXPECT_EQ(r.starter.blocks.size(), 1u);
}

TEST(Connect, ChannelThatDoesNotOpenShowsTheDeviceError) {
  ConnectRun r;
  r.host.link->open = false;
  // Room for a port path and the system's reason; longer texts are cut.
  r.host.deviceError = " - " + std::string(300, 'e');
  EXPECT_FALSE(r.Go());
  ASSERT_EQ(r.host.messages.size(), 1u);
  EXPECT_EQ(r.host.messages[0], "RS232 " + r.host.deviceError.substr(0, 255));
  EXPECT_FALSE(r.host.hasChannel);
  EXPECT_TRUE(r.host.link->written.empty());

  ConnectRun none;
  none.host.link = nullptr;
  EXPECT_FALSE(none.Go());
  EXPECT_EQ(none.host.messages[0].rfind("RS232 ", 0), 0u);
}

TEST(Connect, SecondPressOnAnOpenConnectionDoesNothing) {
  ConnectRun r;
  r.state.connected = true;
  EXPECT_TRUE(r.Go());
  EXPECT_EQ(r.host.events, (std::vector<std::string>{"abort+", "abort-"}));
}

TEST(Connect, BluetoothAndWifiAddressLabels) {
  struct Case {
    ModuleScript module;
    const char* first;
  };
  ModuleScript bt;
  bt.answers = {{"ATE1", ""}, {"ati4", "Zarel"}, {"ati6", "Zarel"}, {"AT+BOAD", "0012F3"}};
  ModuleScript wifi;
  wifi.answers = {{"ATE1", ""}, {"ATI0", "Pellwick"}, {"AT+NMAC=?", "00:11:22"}};
  for (auto [m, first] : {std::pair{bt, "BT Address:0012F3"}, std::pair{wifi, "MAC Address:00:11:22"}}) {
    ConnectRun r;
    r.Module(m);
    ASSERT_TRUE(r.Go());
    EXPECT_EQ(r.host.shown[0], first);
    EXPECT_FALSE(r.state.tarvexModule);
  }
}

TEST(Connect, FtdiBridgeListsDevicesAndPicksTheChosenOne) {
  ConnectRun r;
  r.Module(CellularModule());
  r.settings.comPort = "FTDI(SPI)";
  r.settings.ftdiDevice = -1;
  r.ftdi.list = {"Quad RS232-HS A", "Quad RS232-HS B", "SPI Bridge A"};
  ASSERT_TRUE(r.Go());
  EXPECT_EQ(r.host.openedWith.ChnlType, kChnlSpi);
  EXPECT_EQ(r.host.openedWith.ChnlPort, "SPI Bridge A");
  EXPECT_EQ(r.state.ftdiDescription, "SPI Bridge A");
  EXPECT_EQ(r.host.sink.all.rfind("Dev 0:\r\n  Description=Quad RS232-HS A\r\nDev 1:\r\n"
                                  "  Description=Quad RS232-HS B\r\nDev 2:\r\n"
                                  "  Description=SPI Bridge A\r\n",
                                  0),
            0u);
}

TEST(Connect, FtdiFailures) {
  struct Case {
    int version, count, list, device;
    const char* message;  // null: connects with the earlier description
  };
  const Case cases[] = {
      {1, 0, 0, 1, "Error reading FTDI library version"},
      {0, 4, 0, 1, "SPI Can not get number of devices, err: 4\n"},
      {0, 0, 0, 3, "FTDI device 3 is not listed: 2 device(s) found"},
      {0, 0, 0, 0, "FTDI device 0 is not listed: 2 device(s) found"},
      {0, 0, 2, 3, nullptr},
  };
  for (const Case& c : cases) {
    ConnectRun r;
    r.Module(CellularModule());
    r.settings.comPort = "FTDI";
    r.settings.ftdiDevice = c.device;
    r.state.ftdiDescription = "earlier";
    r.ftdi.versionStatus = c.version;
    r.ftdi.countStatus = c.count;
    r.ftdi.listStatus = c.list;
    r.ftdi.list = {"A", "B"};
    bool ok = r.Go();
    if (c.message) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(r.host.messages, (std::vector<std::string>{c.message}));
      EXPECT_EQ(std::count(r.host.events.begin(), r.host.events.end(), "open"), 0);
    } else {
      EXPECT_TRUE(ok);
      EXPECT_EQ(r.host.openedWith.ChnlPort, "earlier");
      EXPECT_TRUE(r.host.sink.all.find("Dev ") == std::string::npos);
    }
  }

  ConnectRun empty;
  empty.settings.comPort = "FTDI";
  empty.settings.ftdiDevice = -1;
  EXPECT_FALSE(empty.Go());
  EXPECT_EQ(empty.host.messages[0], "FTDI device -1 is not listed: 0 device(s) found");
}

// The SIM PIN step.

struct PinModule {
  std::string cpin;  // raw answer to AT+CPIN? after the echo
  std::string pinReply = "\r\nOK\r\n";
  bool splitEcho = false;
  std::vector<Chunk> operator()(const std::string& w) const {
    if (w == "AT+CPIN?\r") return {{5, w + cpin}};
    if (w.rfind("AT+CPIN=", 0) == 0) {
      if (splitEcho) return {{5, w.substr(0, 11)}, {40, w.substr(11)}, {900, pinReply}};
      return {{5, w}, {900, pinReply}};
    }
    return {};
  }
};

TEST(SimPin, EntersThePinOnlyForExactlySimPinWhereverTheLineStands) {
  struct Case {
    const char* cpin;
    PinResult result;
  };
  const Case cases[] = {
      {"\r\n+CPIN: SIM PIN\r\n\r\nOK\r\n", PinResult::Entered},
      {"\r\n+CREG: 1\r\n\r\n+CPIN: SIM PIN\r\n\r\nOK\r\n", PinResult::Entered},
      {"\r\n+CPIN: SIM PIN2\r\n\r\nOK\r\n", PinResult::NotNeeded},
      {"\r\n+CPIN: READY\r\n\r\nOK\r\n", PinResult::NotNeeded},
      {"\r\nOK\r\n", PinResult::NotNeeded},
      {"\r\n+CME ERROR: 10\r\n", PinResult::NoAnswer},
  };
  for (const Case& c : cases) {
    FakeLink link;
    PinModule m{c.cpin};
    link.responder = [m](const std::string& w) { return m(w); };
    RecordingSink sink;
    EXPECT_EQ(EnterSimPin(link, &sink, "1234"), c.result) << c.cpin;
    auto cmds = Commands(link);
    bool sent = std::count(cmds.begin(), cmds.end(), "AT+CPIN=\"1234\"") == 1;
    EXPECT_EQ(sent, c.result == PinResult::Entered) << c.cpin;
  }
}

TEST(SimPin, ThePinNeverReachesTheTerminal) {
  for (bool split : {false, true}) {
    for (const char* reply : {"\r\nOK\r\n", "\r\n+CME ERROR: 16\r\n", ""}) {
      FakeLink link;
      PinModule m{"\r\n+CPIN: SIM PIN\r\n\r\nOK\r\n", reply, split};
      link.responder = [m](const std::string& w) { return m(w); };
      RecordingSink sink;
      EnterSimPin(link, &sink, "9361");
      EXPECT_EQ(sink.all.find("9361"), std::string::npos) << split << reply;
      EXPECT_NE(sink.all.find("+CPIN: SIM PIN"), std::string::npos);
      EXPECT_EQ(link.RxAvailable(), 0);  // nothing left for the receive loop
    }
  }
  EXPECT_EQ(MaskPin("AT+CPIN=\"93", "9361"), "AT+CPIN=****");
  EXPECT_EQ(MaskPin("61\"\r x9361y", "9361"), "61\"\r x****y");
}

TEST(SimPin, RejectedPinTurnsAutomaticEntryOffForTheRun) {
  ConnectRun r;
  ModuleScript base = CellularModule();
  PinModule pin{"\r\n+CPIN: SIM PIN\r\n\r\nOK\r\n", "\r\n+CME ERROR: 16\r\n"};
  r.host.link->responder = [base, pin](const std::string& w) {
    return w.rfind("AT+CPIN", 0) == 0 ? pin(w) : base(w);
  };
  r.settings.autoEnterPin = true;
  r.settings.pin = "1234";
  ASSERT_TRUE(r.Go());
  EXPECT_TRUE(r.state.pinAutoEntryOff);
  EXPECT_EQ(r.host.messages, (std::vector<std::string>{connect_text::kPinRejected}));
  EXPECT_EQ(r.host.sink.all.find("1234"), std::string::npos);

  // the next Connect of the run does not try again
  r.state.connected = false;
  r.host.link->written.clear();
  ASSERT_TRUE(r.Go());
  auto cmds = r.Cmds();
  EXPECT_EQ(std::count(cmds.begin(), cmds.end(), "AT+CPIN?"), 0);
}

TEST(SimPin, NothingIsSentForAnEmptyOrUnsendablePin) {
  for (const char* pin : {"", "12\"4", "12\r4", "1\x1a", "\x1b"}) {
    FakeLink link;
    PinResult r = EnterSimPin(link, nullptr, pin);
    EXPECT_EQ(r, *pin ? PinResult::Unsendable : PinResult::NotAsked);
    EXPECT_TRUE(link.written.empty());
  }
}

}  // namespace

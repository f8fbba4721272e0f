// Identification against the simulated module: unsolicited lines that fall
// due inside an exchange, as on a bench (the bench-day module sends RING,
// +CREG and +CMTI every few seconds, cut in pieces).
#include <gtest/gtest.h>

#include "AtChannelLink.h"
#include "Identify.h"
#include "ModemSim.h"
#include "Scenarios.h"
#include "SimChannel.h"

namespace {

struct Sink : IEchoSink {
  std::string all;
  void ShowReceivedData(std::string_view b) override { all.append(b); }
};

TEST(IdentifySim, TheImeiIsReadWhereverAnUnsolicitedLineLeavesIt) {
  const struct {
    const char* what;
    std::string beforeEcho;  // bytes just before the echo of AT+CGSN
    std::vector<std::string> answer;  // the lines of its answer
  } cases[] = {
      // The end of a "+CREG: 1" whose head the previous step's flush took:
      // the fixed offset fell on the answer's own CR LF, an empty IMEI.
      {"the cut end of an unsolicited line", "\r\n", {"356938035643809"}},
      {"a whole one", "\r\n+CREG: 1\r\n", {"356938035643809"}},
      {"one between the echo and the answer", "", {"+CMTI: \"SM\",3", "", "356938035643809"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    modemsim::Scenario cellular;
    ASSERT_TRUE(modemsim::LoadNamedScenario("cellular", &cellular));
    modemsim::ModemSim sim(std::move(cellular));
    ASSERT_TRUE(sim.Start());
    sim.UpdateState([&](modemsim::SimState& s) {
      if (!c.beforeEcho.empty()) s.beforeEcho["AT+CGSN"] = c.beforeEcho;
    });
    sim.SetAnswer("AT+CGSN", modemsim::Reply::Ok(c.answer));
    AtChannelLink link(OpenSimChannel(sim.SlavePath()));
    Sink sink;
    ModuleIdentity ident;
    int swPkgV = 0;
    const IdentityTexts texts = IdentifyModule(link, &sink, IdentifyOptions{}, ident, swPkgV);
    EXPECT_EQ(texts.imei, "356938035643809");
    EXPECT_EQ(ident.imei, "356938035643809");
    EXPECT_EQ(ident.imsi, "222015602345678");  // the steps after it as before
    EXPECT_EQ(texts.model, "HV910");
    EXPECT_NE(sink.all.find(c.beforeEcho + "AT+CGSN\r"), std::string::npos);
  }
}

}  // namespace

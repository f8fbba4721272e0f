// The exchanges of the terminal's tools against a scripted module: band
// query, application download and run, firmware check and shutdown. Every
// command must go out under the AT lock with the receive pause raised, and
// every message must come after both were given back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "BandQuery.h"
#include "FakeLink.h"
#include "FirmwareCheck.h"
#include "M2MApp.h"
#include "ReflashHandOver.h"

namespace {

// A scripted module that notes any command written outside the guard.
struct Module {
  Module() {
    link.responder = [this](const std::string& w) {
      if (!pause.IsRaised()) unguarded.push_back(w);
      return script(w);
    };
  }
  AppLink At() { return {link, guard, &sink, script.numeric}; }
  FakeLink link;
  ModuleScript script;
  RxPause pause;
  StepGuard guard{pause};
  RecordingSink sink;
  std::vector<std::string> unguarded;
};

// ---- refusals and band query --------------------------------------------------

TEST(ModuleWindowRefusal, FirstApplyingReasonInOrder) {
  struct Case {
    bool run, connected, tarvex;
    const char* model;
    const char* refusal;  // null: none
  };
  const Case cases[] = {
      {true, false, true, "HV672", tool_text::kBusy},
      {false, false, true, "HV672", tool_text::kNotConnected},
      {false, true, true, "HV672", tool_text::kTarvex},
      {false, true, false, "xHV672-A", tool_text::kHv672},
      {false, true, false, "HV910", nullptr},
      {false, true, false, "", nullptr},
  };
  for (const Case& c : cases) {
    auto r = RefuseModuleWindow(c.run, c.connected, c.tarvex, c.model);
    if (c.refusal)
      EXPECT_EQ(r.value_or("<none>"), c.refusal) << c.model;
    else
      EXPECT_FALSE(r) << c.model;
  }
  // Only the first 127 characters of the model text are read.
  EXPECT_FALSE(RefuseModuleWindow(false, true, false, std::string(127, 'x') + "HV672"));
  EXPECT_TRUE(RefuseModuleWindow(false, true, false, std::string(122, 'x') + "HV672"));
}

TEST(BandQuery, ListIsShownAndTheRingLeftEmpty) {
  Module m;
  m.pause.Raise();
  m.link.rx = "+CREG: 1\r\n";  // came before the question: not its answer
  m.script.answers["AT#BND=?"] = "#BND: (0-19),(0-17)";
  EXPECT_TRUE(QueryBandCapability(m.link, &m.sink, false));
  EXPECT_EQ(Commands(m.link), std::vector<std::string>{"AT#BND=?"});
  EXPECT_EQ(m.sink.all, "AT#BND=?\r\r\n#BND: (0-19),(0-17)\r\n\r\nOK\r\n");
  EXPECT_TRUE(m.link.rx.empty());
}

TEST(BandQuery, ErrorEndsAtOnceSilenceAfterTwoSeconds) {
  struct Case {
    bool numeric;
    bool silent;
    uint64_t atMostMs;
  };
  for (const Case c : {Case{false, false, 300}, Case{true, false, 300}, Case{false, true, 2300}}) {
    Module m;
    m.script.numeric = c.numeric;
    if (c.silent) m.script.silent.insert("AT#BND=?");
    EXPECT_FALSE(QueryBandCapability(m.link, &m.sink, c.numeric));
    EXPECT_LE(m.link.now, c.atMostMs);
    if (c.silent) {
      EXPECT_GE(m.link.now, 2000u);
    }
    EXPECT_TRUE(m.sink.all.empty());
    EXPECT_TRUE(m.link.rx.empty());
  }
  Module closed;
  closed.link.open = false;
  EXPECT_FALSE(QueryBandCapability(closed.link, &closed.sink, false));
  EXPECT_TRUE(closed.link.written.empty());
}

// ---- on-module applications ---------------------------------------------------

// The list is the one after the query's own echo: a late error or list of
// an earlier command, or RING, ahead of it neither ends the wait nor decides
// it; a listed answer is shown whole. At every cut of each stream.
TEST(BandQuery, TheAnswerAfterItsOwnEchoAtEveryCut) {
  const std::string echo = "AT#BND=?\r", list = "\r\n#BND: (0-19),(0-17)\r\n\r\nOK\r\n";
  const struct {
    const char* why;
    std::string ahead, answer;
    bool listed;
  } cases[] = {
      {"a late error", "\r\nERROR\r\n" + echo, list, true},
      {"a late list before a refusal", "\r\n#BND: (0-3)\r\n\r\nOK\r\n" + echo, "\r\nERROR\r\n", false},
      {"RING", "\r\nRING\r\n" + echo, list, true},
      {"no echo", "", list, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    ForEveryCut(echo, c.ahead, c.answer, [&](const FakeLink::Responder& module) {
      Module m;
      m.link.responder = module;
      EXPECT_EQ(QueryBandCapability(m.link, &m.sink, false), c.listed);
      EXPECT_EQ(m.sink.all, c.listed ? c.ahead + c.answer : "");
      EXPECT_LT(m.link.now, 700u);
    });
  }
}

TEST(AppGates, ModelsAndReleases) {
  struct Case {
    const char* model;
    const char* firmware;
    AppGate gate;
    bool dvlBefore;
    bool dvlAfter;
  };
  const Case cases[] = {
      {"", "30.00.006", AppGate::NoModel, false, false},
      {"HV910", "30.00.006", AppGate::ModuleNotApplicable, false, false},
      {"DQ604", "30.00.005", AppGate::ReleaseNotApplicable, false, false},
      {"DQ604", "30.00.006", AppGate::Applicable, false, false},
      {"xRZ-1", "  37.00.001", AppGate::Applicable, false, false},  // leading blanks go
      {"KP", "37.00.000", AppGate::ReleaseNotApplicable, false, false},
      {"TY5", "37.00.00x", AppGate::ReleaseNotApplicable, false, false},  // no digit reads 0
      {"WX", "25.20.003", AppGate::Applicable, false, true},
      {"WX", "25.2", AppGate::Applicable, false, false},  // 4 characters: no release gate
      {"WX", "25.10.003", AppGate::Applicable, true, false},
      {"WX", "12.00.001", AppGate::Applicable, true, true},  // kept by other families
      {"DQ705B3", "40.00.001", AppGate::ModuleNotApplicable, false, false},
      {"DQ705H3", "M0F.223006", AppGate::ModuleNotApplicable, false, false},
      {"DQ705H3", "1.2", AppGate::Applicable, false, false},
      {"dq604", "30.00.006", AppGate::ModuleNotApplicable, false, false},  // letter case counts
  };
  for (const Case& c : cases) {
    bool dvl = c.dvlBefore;
    EXPECT_EQ(CheckAppGates(c.model, c.firmware, dvl), c.gate) << c.model << " " << c.firmware;
    EXPECT_EQ(dvl, c.dvlAfter) << c.model << " " << c.firmware;
  }
}

TEST(AppFolders, OrderBySoftwarePackageQueryAndDvlRelease) {
  auto order = [](bool sw, bool dvl) {
    AppFolders f = AppFolderOrder(sw, dvl);
    return f.first + " " + f.second;
  };
  EXPECT_EQ(order(true, false), "/mod \\MOD");
  EXPECT_EQ(order(true, true), "/data/dvl/mod \\MOD");
  EXPECT_EQ(order(false, false), "\\MOD /mod");
  EXPECT_EQ(order(false, true), "\\MOD /data/dvl/mod");
  EXPECT_EQ(FolderCommand("\\MOD"), "AT#M2MCHDIR=\"\\MOD\"\r");
  EXPECT_EQ(WriteCommand("app.bin", 5000000000ull), "AT#M2MWRITE=\"app.bin\",5000000000,1\r");
  EXPECT_EQ(RunCommand("app.bin"), "AT#M2MRUN=2,\"app.bin\"\r");
}

TEST(AppFileName, OnlyNamesThatCannotBreakTheCommand) {
  for (const char* ok : {"app.bin", "my app (2).bin", "BOOK.bin", "a,b;c.bin"})
    EXPECT_TRUE(IsSafeModuleFileName(ok)) << ok;
  for (const char* bad : {"", "a\"b.bin", "a\rb", "a\x1a.bin", "a\x1b.bin", "caf\xc3\xa9.bin", "a>>b.bin",
                          "a\x7f"})
    EXPECT_FALSE(IsSafeModuleFileName(bad)) << bad;
}

TEST(AppDownload, FirstFolderThenAnnouncementUpToThePrompt) {
  Module m;
  m.script.answers["AT#M2MCHDIR=\"/mod\""] = "";
  m.script.raw["AT#M2MWRITE=\"app.bin\",300,1"] = "\r\n>>> ";
  const AppStep r = PrepareAppDownload(m.At(), AppFolderOrder(true, false), "app.bin", 300);
  EXPECT_TRUE(r.ok) << r.message;
  EXPECT_EQ(Commands(m.link),
            (std::vector<std::string>{"AT#M2MCHDIR=\"/mod\"", "AT#M2MWRITE=\"app.bin\",300,1"}));
  EXPECT_EQ(m.sink.all, "AT#M2MCHDIR=\"/mod\"\r\r\nOK\r\nAT#M2MWRITE=\"app.bin\",300,1\r\r\n>>> ");
  EXPECT_TRUE(m.unguarded.empty());
  EXPECT_FALSE(m.guard.Held());
}

TEST(AppDownload, FailuresEndWithTheirMessageAndNothingAfter) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> answers, raw;
    std::set<std::string> silent;
    const char* message;
    std::vector<std::string> commands;
    uint64_t atMostMs;
  };
  const std::string chdirA = "AT#M2MCHDIR=\"\\MOD\"", chdirB = "AT#M2MCHDIR=\"/mod\"";
  const std::string write = "AT#M2MWRITE=\"BOOK.bin\",10,1";
  const Case cases[] = {
      // Both spellings refused: two commands, each "ERROR" ending its wait at once.
      {"both refused", {}, {}, {}, m2m_text::kDownloadChdir, {chdirA, chdirB}, 500},
      {"second spelling", {{chdirB, ""}}, {{write, "\r\n>>> "}}, {}, nullptr, {chdirA, chdirB, write}, 500},
      {"both silent", {}, {}, {chdirA, chdirB}, m2m_text::kDownloadChdir, {chdirA, chdirB}, 6100},
      // The echo holds "OK" (BOOK.bin) but no prompt comes: refused, not sent.
      {"no prompt", {{chdirA, ""}}, {{write, ""}}, {}, m2m_text::kWrite, {chdirA, write}, 3200},
      {"write refused", {{chdirA, ""}}, {}, {}, m2m_text::kWrite, {chdirA, write}, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Module m;
    m.script.answers = c.answers;
    m.script.raw = c.raw;
    m.script.silent = c.silent;
    const AppStep r = PrepareAppDownload(m.At(), AppFolderOrder(false, false), "BOOK.bin", 10);
    EXPECT_EQ(r.ok, c.message == nullptr);
    EXPECT_EQ(r.message, c.message ? c.message : "");
    EXPECT_EQ(Commands(m.link), c.commands);
    EXPECT_LE(m.link.now, c.atMostMs);
    EXPECT_FALSE(m.guard.Held());
    EXPECT_FALSE(m.pause.IsRaised());
    EXPECT_TRUE(m.unguarded.empty());
  }
}

TEST(AppDownload, NumericModuleAndAModuleThatNeverEchoes) {
  Module m;
  m.script.numeric = true;
  m.script.echo = false;
  m.script.answers["AT#M2MCHDIR=\"\\MOD\""] = "";
  m.script.raw["AT#M2MWRITE=\"app.bin\",9,1"] = ">>>";
  EXPECT_TRUE(PrepareAppDownload(m.At(), AppFolderOrder(false, false), "app.bin", 9).ok);
}

TEST(AppRun, RunOnlyAndStartSequences) {
  const std::string chdirA = "AT#M2MCHDIR=\"\\MOD\"", chdirB = "AT#M2MCHDIR=\"/mod\"";
  const std::string run = "AT#M2MRUN=2,\"app.bin\"", back = "AT#M2MCHDIR=..", start = "AT+M2M=4,10";
  Module m;
  m.script.answers = {{chdirB, ""}, {run, ""}, {back, ""}, {start, ""}};
  const AppStep ran = RunFileM2MAppl(m.At(), AppFolderOrder(false, false), "app.bin");
  EXPECT_TRUE(ran.ok) << ran.message;
  EXPECT_EQ(Commands(m.link), (std::vector<std::string>{chdirA, chdirB, run, back}));
  // The refusal of the first spelling is shown too.
  EXPECT_NE(m.sink.all.find(chdirA + "\r\r\nERROR"), std::string::npos) << m.sink.all;
  EXPECT_TRUE(m.unguarded.empty());

  m.link.written.clear();
  const AppStep started = StartM2MAppl(m.At(), AppFolderOrder(true, false), "app.bin");
  EXPECT_TRUE(started.ok) << started.message;
  EXPECT_EQ(Commands(m.link), (std::vector<std::string>{chdirB, run, back, start}));
  EXPECT_TRUE(m.unguarded.empty());
}

TEST(AppRun, EachStepStopsTheSequenceWithItsMessage) {
  const std::string chdirB = "AT#M2MCHDIR=\"/mod\"";
  const std::string run = "AT#M2MRUN=2,\"app.bin\"", back = "AT#M2MCHDIR=..", start = "AT+M2M=4,10";
  struct Case {
    std::set<std::string> refused;
    bool startToo;
    const char* message;
    size_t commands;
  };
  const Case cases[] = {
      {{chdirB}, false, m2m_text::kRunChdir, 2},
      {{chdirB}, true, m2m_text::kStartChdir, 2},
      {{run}, false, m2m_text::kRun, 2},
      {{back}, true, m2m_text::kBack, 3},
      {{start}, true, m2m_text::kStart, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Module m;
    for (const std::string& cmd : {chdirB, run, back, start})
      if (!c.refused.count(cmd)) m.script.answers[cmd] = "";
    const AppFolders f = AppFolderOrder(true, false);
    const AppStep r = c.startToo ? StartM2MAppl(m.At(), f, "app.bin") : RunFileM2MAppl(m.At(), f, "app.bin");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(m.link.written.size(), c.commands);
    EXPECT_FALSE(m.guard.Held());
  }
  Module closed;
  closed.link.open = false;
  const AppStep r = RunFileM2MAppl(closed.At(), AppFolderOrder(true, false), "app.bin");
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.message.empty());
}

TEST(AppRun, FileNamedLikeAResultIsNotTakenForOne) {
  // The echo of AT#M2MRUN=2,"ERROR.bin" holds ERROR; the module's OK decides.
  Module m;
  const std::string run = "AT#M2MRUN=2,\"ERROR.bin\"";
  m.script.answers = {{"AT#M2MCHDIR=\"/mod\"", ""}, {"AT#M2MCHDIR=..", ""}};
  m.link.responder = [&m, run](const std::string& w) {
    std::vector<Chunk> out;
    if (w == run + "\r") return std::vector<Chunk>{{1, w}, {50, "\r\nOK\r\n"}};
    return m.script(w);
  };
  EXPECT_TRUE(RunFileM2MAppl(m.At(), AppFolderOrder(true, false), "ERROR.bin").ok);
  // And "+CME ERROR" after such an echo is still a refusal.
  Module n;
  n.script.answers = {{"AT#M2MCHDIR=\"/mod\"", ""}};
  n.link.responder = [&n, run](const std::string& w) {
    if (w == run + "\r") return std::vector<Chunk>{{1, w}, {50, "\r\n+CME ERROR: 100\r\n"}};
    return n.script(w);
  };
  const AppStep r = RunFileM2MAppl(n.At(), AppFolderOrder(true, false), "ERROR.bin");
  EXPECT_EQ(r.message, m2m_text::kRun);
  // An echo holding "OK" (BOOK.bin) with no answer after it is no success.
  Module b;
  b.script.answers = {{"AT#M2MCHDIR=\"/mod\"", ""}};
  b.script.raw = {{"AT#M2MRUN=2,\"BOOK.bin\"", ""}};
  EXPECT_EQ(RunFileM2MAppl(b.At(), AppFolderOrder(true, false), "BOOK.bin").message, m2m_text::kRun);
  EXPECT_GE(b.link.now, 3000u);
}

// Each step's result is the one after its own echo: a late result of an
// earlier command ahead of the echo neither ends the step's wait nor decides
// it. The folder change, the write's prompt and the run, at every cut.
TEST(AppSteps, EachResultAfterItsOwnEchoAtEveryCut) {
  const std::string chdirA = "AT#M2MCHDIR=\"\\MOD\"", chdirB = "AT#M2MCHDIR=\"/mod\"";
  const std::string write = "AT#M2MWRITE=\"app.bin\",9,1", run = "AT#M2MRUN=2,\"app.bin\"";
  const struct {
    const char* why;
    bool download;
    std::string command, ahead, answer;
    const char* message;  // null: done
    std::vector<std::string> commands;
  } cases[] = {
      {"a late error before the folder", true, chdirA, "\r\nERROR\r\n", "\r\nOK\r\n", nullptr, {chdirA, write}},
      {"a late OK before the folder's refusal", true, chdirA, "\r\nOK\r\n", "\r\nERROR\r\n", nullptr,
       {chdirA, chdirB, write}},
      {"a late error before the prompt", true, write, "\r\n+CME ERROR: 4\r\n", "\r\n>>> ", nullptr,
       {chdirA, write}},
      {"a late error before the run", false, run, "\r\nERROR\r\n", "\r\nOK\r\n", nullptr,
       {chdirA, run, "AT#M2MCHDIR=.."}},
      {"a late OK before the run's refusal", false, run, "\r\nOK\r\n", "\r\nERROR\r\n", m2m_text::kRun,
       {chdirA, run}},
      {"RING before the run", false, run, "\r\nRING\r\n", "\r\nOK\r\n", nullptr, {chdirA, run, "AT#M2MCHDIR=.."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string echo = c.command + "\r";
    ForEveryCut(echo, c.ahead + echo, c.answer, [&](const FakeLink::Responder& module) {
      Module m;
      m.script.answers = {{chdirA, ""}, {chdirB, ""}, {"AT#M2MCHDIR=..", ""}};
      m.script.raw = {{write, "\r\n>>> "}};
      m.link.responder = [&](const std::string& w) { return w == echo ? module(w) : m.script(w); };
      const AppFolders f = AppFolderOrder(false, false);
      const AppStep r = c.download ? PrepareAppDownload(m.At(), f, "app.bin", 9) : RunFileM2MAppl(m.At(), f, "app.bin");
      EXPECT_EQ(r.message, c.message ? c.message : "");
      EXPECT_EQ(Commands(m.link), c.commands);
      // What came ahead of the echo is shown with the step's answer.
      if (c.answer.find("ERROR") == std::string::npos) {
        EXPECT_NE(m.sink.all.find(c.ahead + echo), std::string::npos) << m.sink.all;
      }
      EXPECT_LT(m.link.now, 1500u);
    });
  }
}

// ---- firmware check -----------------------------------------------------------

TEST(FirmwareVersions, KeysAndComparison) {
  struct Case {
    const char* revision;
    const char* file;
    VersionMatch match;
  };
  const Case cases[] = {
      {"30.00.005", "30.01.007", VersionMatch::Match},  // the middle group plays no part
      {"25.20.003", "25.20.103", VersionMatch::Mismatch},
      {"30.00", "30.00.005", VersionMatch::NoSecondDot},
      {"30.00.5", "30.99.5", VersionMatch::Match},
      {"30.00.5", "30.00.50", VersionMatch::Mismatch},
      {"M0F223006", "30.00.005", VersionMatch::NoDot},
      {"30.00.005", "", VersionMatch::NoDot},
      {"31.00.005", "30.00.005", VersionMatch::Mismatch},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CompareFirmwareVersions(c.revision, c.file), c.match) << c.revision << " " << c.file;
  VersionKeys k;
  ASSERT_TRUE(FirmwareVersionKeys("30.00.005", k));
  EXPECT_EQ(k.major, "30");
  EXPECT_EQ(k.minor, ".00");
}

TEST(FirmwareAnswer, ModelAndRevisionInTheFormsModulesSend) {
  struct Case {
    const char* answer;
    const char* text;
  };
  const Case cases[] = {
      {"AT+CGMM\r\r\nHV910\r\n\r\nOK\r\n", "HV910"},
      {"AT+CGMM\r\r\n+CGMM: HV910\r\n\r\nOK\r\n", "HV910"},
      {"AT+CGMM\r\r\n+CGMM: \"HV910\"\r\n\r\nOK\r\n", "HV910"},
      {"AT+CGMM\r\r\n+CGMM:HV910\r\n\r\nOK\r\n", "HV910"},  // no blank after the colon
      {"\r\nHV910\r\n\r\nOK\r\n", "HV910"},                  // no echo
      {"AT+CGMM\rHV910\r\n0\r", "HV910"},                    // numeric results
      {"AT+CGMM\r\r\n\"DQ604 \"\r\n", "DQ604 "},
      {"AT+CGMM\r", ""},
      // What comes before the echo is no answer to it.
      {"\r\nRING\r\nAT+CGMM\r\r\nHV910\r\n\r\nOK\r\n", "HV910"},
      {"\r\n+CSQ: 17,99\r\n\r\nOK\r\nAT+CGMM\r\r\n+CGMM: HV910\r\n\r\nOK\r\n", "HV910"},
  };
  for (const Case& c : cases) EXPECT_EQ(ModuleAnswerText(c.answer, "AT+CGMM\r", "+CGMM:"), c.text) << c.answer;
}

// A module with no model or revision to give answers the final result in
// its place, alone or behind the tag: no value. A digit is a result only
// with numeric results.
TEST(FirmwareAnswer, AFinalResultCodeIsNoModelOrRevision) {
  struct Case {
    const char* answer;
    bool numeric;
    const char* text;
  } const cases[] = {
      {"AT+CGMM\r\r\nOK\r\n", false, ""},
      {"AT+CGMM\r\r\n+CGMM: ERROR\r\n\r\nOK\r\n", false, ""},
      {"AT+CGMM\r\r\n+CGMM: \"+CME ERROR: 10\"\r\n\r\nOK\r\n", false, ""},
      {"AT+CGMM\r0\r", true, ""},
      {"AT+CGMM\r\r\n0\r\n\r\nOK\r\n", false, "0"},  // verbose: information text
      {"AT+CGMM\r10\r\n0\r", true, "10"},
      // Unsolicited lines before the answer are no model either.
      {"AT+CGMM\r2\r0\r", true, ""},
      {"AT+CGMM\r2\rHV910\r\n0\r", true, "HV910"},
      {"AT+CGMM\r\r\nRING\r\n\r\nOK\r\n", false, ""},
      {"AT+CGMM\r\r\nRING\r\n\r\n+CREG: 1\r\n\r\nHV910\r\n\r\nOK\r\n", false, "HV910"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ModuleAnswerText(c.answer, "AT+CGMM\r", "+CGMM:", c.numeric), c.text) << c.answer;
  // Through the check: the revision "0" never reaches the version compare.
  Module m;
  m.script.numeric = true;
  m.script.answers = {{"AT+CGMM", "DQ604"}, {"AT+CGMR", ""}};
  const ModuleVersions v = ReadModuleVersions(m.link, m.guard, &m.sink, true);
  EXPECT_EQ(v.model, "DQ604");
  EXPECT_EQ(v.revision, "");
}

// Each query reads the answer after its own echo: a RING or a late answer
// ahead of it is neither the model nor the revision, and its OK does not end
// the wait. At every cut of each stream, the answer 150 ms after the echo.
TEST(FirmwareModule, EachAnswerAfterItsOwnEchoAtEveryCut) {
  const std::map<std::string, std::string> answers = {
      {"AT+CGMM\r", "\r\nHV910\r\n\r\nOK\r\n"},
      {"AT+CGMR\r", "\r\n+CGMR: 30.00.006\r\n\r\nOK\r\n"},
  };
  const struct {
    const char* command;
    std::string ahead;
  } cases[] = {
      {"AT+CGMM\r", "\r\nRING\r\n"},
      {"AT+CGMR\r", "\r\nRING\r\n"},
      {"AT+CGMM\r", "\r\n+CSQ: 17,99\r\n\r\nOK\r\n"},
      {"AT+CGMR\r", "\r\n+CGMM: DQ604\r\n\r\nOK\r\n"},
  };
  const auto others = [&](const std::string& w) { return std::vector<Chunk>{{5, w + answers.at(w)}}; };
  for (const auto& c : cases) {
    const std::string ahead = c.ahead + c.command;
    const std::string& answer = answers.at(c.command);
    ForEveryCut(c.command, ahead, answer, [&](const FakeLink::Responder& module) {
      Module m;
      m.link.responder = module;
      const ModuleVersions v = ReadModuleVersions(m.link, m.guard, &m.sink, false);
      EXPECT_TRUE(v.ok) << v.message;
      EXPECT_EQ(v.model, "HV910");
      EXPECT_EQ(v.revision, "30.00.006");
      EXPECT_EQ(CompareFirmwareVersions(v.revision, "30.00.007"), VersionMatch::Match);
      // All shown, but the LF after the OK when it comes after the read.
      EXPECT_NE(m.sink.all.find(ahead + answer.substr(0, answer.size() - 1)), std::string::npos);
    }, others);
  }
}

TEST(FirmwareModule, ModelThenRevisionAndTheirFailures) {
  Module m;
  m.script.answers = {{"AT+CGMM", "DQ604"}, {"AT+CGMR", "+CGMR: 30.00.006"}};
  ModuleVersions v = ReadModuleVersions(m.link, m.guard, &m.sink, false);
  EXPECT_TRUE(v.ok) << v.message;
  EXPECT_EQ(v.model, "DQ604");
  EXPECT_EQ(v.revision, "30.00.006");
  EXPECT_NE(m.sink.all.find("+CGMR: 30.00.006"), std::string::npos);
  EXPECT_TRUE(m.unguarded.empty());
  EXPECT_FALSE(m.guard.Held());

  Module refused;  // "ERROR" to AT+CGMM ends the check at once
  refused.script.answers = {{"AT+CGMR", "30.00.006"}};
  v = ReadModuleVersions(refused.link, refused.guard, &refused.sink, false);
  EXPECT_EQ(v.message, firmware_text::kCgmm);
  EXPECT_LE(refused.link.now, 200u);
  EXPECT_EQ(Commands(refused.link), std::vector<std::string>{"AT+CGMM"});

  Module silent;
  silent.script.answers = {{"AT+CGMM", "DQ604"}};
  silent.script.silent = {"AT+CGMR"};
  v = ReadModuleVersions(silent.link, silent.guard, &silent.sink, false);
  EXPECT_EQ(v.message, firmware_text::kCgmr);
  EXPECT_GE(silent.link.now, 3000u);
  EXPECT_FALSE(silent.guard.Held());
}

// A firmware file: L, the version text, the stream version and the link
// mode where the header puts them, filled up to size.
std::string FirmwareBytes(size_t size, uint16_t length, const std::string& version, uint16_t stream,
                          uint16_t linkMode) {
  std::string b(std::max<size_t>(size, 80), '\xAA');
  auto put16 = [&](size_t at, uint16_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
  };
  put16(0, length);
  std::fill(b.begin() + 2, b.begin() + 34, '\0');
  std::copy(version.begin(), version.end(), b.begin() + 2);
  put16(68, stream);
  put16(78, linkMode);
  b.resize(size);
  return b;
}

TEST(FirmwareHeaderFile, LengthChecksAndTheFieldsRead) {
  namespace fs = std::filesystem;
  const fs::path path = fs::temp_directory_path() / ("fwheader_" + std::to_string(::getpid()) + ".bin");
  auto read = [&](const std::string& bytes, FirmwareHeader& h) {
    std::ofstream(path, std::ios::binary) << bytes;
    return ReadFirmwareHeader(path.string(), h);
  };
  FirmwareHeader h;
  EXPECT_EQ(read(FirmwareBytes(79, 196, "30.00.006", 1, 0), h), HeaderRead::Bad);
  EXPECT_EQ(read(FirmwareBytes(100, 0, "30.00.006", 1, 0), h), HeaderRead::Bad);
  EXPECT_EQ(read(FirmwareBytes(300, 197, "30.00.006", 1, 0), h), HeaderRead::Bad);
  EXPECT_EQ(read(FirmwareBytes(1, 196, "", 0, 0), h), HeaderRead::Bad);

  ASSERT_EQ(read(FirmwareBytes(300, 196, "30.00.006", 5, 8), h), HeaderRead::Ok);
  EXPECT_EQ(HeaderVersion(h), "30.00.006");
  EXPECT_EQ(HeaderStreamVersion(h), 5);
  EXPECT_EQ(HeaderLinkMode(h), kSelfLinkMode);
  // L = 40: only 40 bytes are read; stream version and link mode read 0.
  ASSERT_EQ(read(FirmwareBytes(100, 40, "30.00.006", 9, 8), h), HeaderRead::Ok);
  EXPECT_EQ(HeaderStreamVersion(h), 0);
  EXPECT_EQ(HeaderLinkMode(h), 0);
  EXPECT_EQ(h[40], 0);
  // A header longer than the file: the rest stays zero.
  ASSERT_EQ(read(FirmwareBytes(90, 196, "30.00.006", 2, 8), h), HeaderRead::Ok);
  EXPECT_EQ(HeaderLinkMode(h), 8);
  EXPECT_EQ(h[95], 0);
  // A version text without its zero byte is read within its 32 bytes.
  std::string full = FirmwareBytes(200, 196, "", 1, 0);
  std::fill(full.begin() + 2, full.begin() + 34, '7');
  ASSERT_EQ(read(full, h), HeaderRead::Ok);
  EXPECT_EQ(HeaderVersion(h), std::string(32, '7'));
  fs::remove(path);
  EXPECT_EQ(ReadFirmwareHeader(path.string(), h), HeaderRead::FileError);
}

// ---- hand-over ----------------------------------------------------------------

TEST(ReflashChoice, SpeedsPortsAndWhatMayBeHandedOn) {
  const auto& speeds = ReflashSpeeds();
  EXPECT_EQ(speeds, (std::vector<std::string>{"19200", "38400", "57600", "115200", "230400", "460800",
                                              "921600"}));
  EXPECT_EQ(ReflashSpeedIndex(speeds, "57600"), 2);
  EXPECT_EQ(ReflashSpeedIndex(speeds, "115200"), 3);
  EXPECT_EQ(ReflashSpeedIndex(speeds, "19200"), 0);  // found last: the search starts at the second
  EXPECT_EQ(ReflashSpeedIndex(speeds, "1"), 3);      // a prefix: "115200" comes before "19200"
  EXPECT_EQ(ReflashSpeedIndex(speeds, "300"), -1);
  EXPECT_EQ(ReflashSpeedIndex(speeds, ""), -1);

  const ReflashPorts p = BuildReflashPorts(
      {{"/dev/ttyUSB1", "FTDI FT232R USB UART"}, {"/dev/ttyS0", ""}, {"/dev/ttyACM0", "Zarel NMEA Port"}},
      "ttyS0");
  EXPECT_EQ(p.entries, (std::vector<std::string>{"/dev/ttyACM0", "/dev/ttyS0", "/dev/ttyUSB1", "USB"}));
  EXPECT_EQ(p.selected, 1);
  // The connection's port is always offered and chosen; one the discovery
  // does not list (a pseudo-terminal, a link) joins the sorted list.
  struct PortCase {
    const char* current;
    std::vector<std::string> entries;
    int selected;
  };
  const PortCase portCases[] = {
      {"COM2", {"/dev/ttyS1", "/dev/ttyS3"}, 0},
      {"COM4", {"/dev/ttyS1", "/dev/ttyS3"}, 1},
      {"/dev/ttyS3", {"/dev/ttyS1", "/dev/ttyS3"}, 1},
      {"/dev/pts/4", {"/dev/pts/4", "/dev/ttyS1", "/dev/ttyS3"}, 0},
      {"/dev/serial/by-id/usb-Zarel-if00", {"/dev/serial/by-id/usb-Zarel-if00", "/dev/ttyS1", "/dev/ttyS3"}, 0},
      {"ttyUSB9", {"/dev/ttyS1", "/dev/ttyS3", "/dev/ttyUSB9"}, 2},
      {"", {"/dev/ttyS1", "/dev/ttyS3"}, 0},
  };
  for (const PortCase& c : portCases) {
    const ReflashPorts r = BuildReflashPorts({{"/dev/ttyS3", ""}, {"/dev/ttyS1", ""}}, c.current);
    EXPECT_EQ(r.entries, c.entries) << c.current;
    EXPECT_EQ(r.selected, c.selected) << c.current;
  }

  EXPECT_EQ(CheckReflashChoice("/dev/ttyUSB0", "115200"), "");
  EXPECT_EQ(CheckReflashChoice("USB", "921600"), "");
  for (const char* port : {"", "/dev/tty USB0", "a\"b", "a'b", "a\tb"})
    EXPECT_EQ(CheckReflashChoice(port, "115200"), reflash_text::kBadPort) << port;
  for (const char* speed : {"", "115 200", "-1", "0x10", "fast"})
    EXPECT_EQ(CheckReflashChoice("/dev/ttyUSB0", speed), reflash_text::kBadSpeed) << speed;

  EXPECT_EQ(ReflashArguments("/fw/a b.bin", "/dev/ttyUSB0", "115200"),
            (std::vector<std::string>{"/fw/a b.bin", "/dev/ttyUSB0", "115200"}));
  EXPECT_EQ(ExecutableFolder("/usr/bin/quillon"), "/usr/bin");
  EXPECT_EQ(ExecutableFolder("C:\\QLON\\QLON.exe"), "C:\\QLON");
  EXPECT_EQ(ExecutableFolder("quillon"), "quillon");
}

TEST(ReflashShutdown, StoragesGoBackBeforeTheModuleIsShutDown) {
  Module m;
  m.script.answers = {{"AT+CPBS=\"SM\"", ""}, {"AT+CPMS=\"ME\"", ""}, {"AT#SHDN", ""}};
  EXPECT_TRUE(ShutdownForHandOver(m.link, m.guard, &m.sink, false, {"\"SM\"", "\"ME\""}));
  EXPECT_EQ(Commands(m.link), (std::vector<std::string>{"AT+CPBS=\"SM\"", "AT+CPMS=\"ME\"", "AT#SHDN"}));
  EXPECT_EQ(m.sink.all, std::string("AT#SHDN\r\r\nOK\r\n") + reflash_text::kSwitchOn);
  EXPECT_TRUE(m.unguarded.empty());
  EXPECT_FALSE(m.guard.Held());

  Module silent;  // nothing saved; no answer to the shutdown
  silent.script.silent = {"AT#SHDN"};
  EXPECT_FALSE(ShutdownForHandOver(silent.link, silent.guard, &silent.sink, false, {}));
  EXPECT_EQ(Commands(silent.link), std::vector<std::string>{"AT#SHDN"});
  EXPECT_GE(silent.link.now, 3000u);
  EXPECT_TRUE(silent.sink.all.empty());
  EXPECT_FALSE(silent.guard.Held());
}

// The shutdown's result is the one after its own echo: a late OK ahead of it
// is no yes, a late error ahead of it no refusal. At every cut.
TEST(ReflashShutdown, TheResultAfterItsOwnEchoAtEveryCut) {
  const std::string echo = "AT#SHDN\r";
  const struct {
    const char* why;
    std::string ahead, answer;
    bool down;
  } cases[] = {
      {"a late OK before a refusal", "\r\nOK\r\n" + echo, "\r\nERROR\r\n", false},
      {"a late error before the OK", "\r\n+CME ERROR: 3\r\n" + echo, "\r\nOK\r\n", true},
      {"RING before the OK", "\r\nRING\r\n" + echo, "\r\nOK\r\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    ForEveryCut(echo, c.ahead, c.answer, [&](const FakeLink::Responder& module) {
      Module m;
      m.link.responder = module;
      EXPECT_EQ(ShutdownForHandOver(m.link, m.guard, &m.sink, false, {}), c.down);
      if (c.down) {
        // All shown before the notice, but the LF after the OK when it comes after the read.
        EXPECT_EQ(m.sink.all.find(c.ahead + c.answer.substr(0, c.answer.size() - 1)), 0u) << m.sink.all;
        EXPECT_NE(m.sink.all.find(reflash_text::kSwitchOn), std::string::npos);
      } else {
        EXPECT_TRUE(m.sink.all.empty());
      }
      EXPECT_LT(m.link.now, 500u);
    });
  }
}

}  // namespace

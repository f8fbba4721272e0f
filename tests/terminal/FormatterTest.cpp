// The received-data formatter over block sequences with a fixed time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReceivedDataFormatter.h"

namespace {

const LocalTime kT{2023, 2, 9, 14, 5, 7, 123};
const std::string P = "14:05:07.123- ";  // time prefix
const std::string B(14, ' ');             // blank prefix

FormatterSettings S(bool tsIn, bool tsOut, bool hex = false, bool log = true) {
  FormatterSettings s;
  s.timeStampIn = tsIn;
  s.timeStampOut = tsOut;
  s.hexView = hex;
  s.logging = log;
  return s;
}

struct Step {
  std::string bytes;
  FormatterSettings s;
  std::vector<std::string> text;
  std::vector<std::string> log;
  std::string lastCommand = {};
};

struct Case {
  const char* name;
  std::vector<Step> steps;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> Logs(std::initializer_list<std::string> lines) {
  std::vector<std::string> v;
  for (const auto& l : lines) v.push_back("<<<:  " + l);
  return v;
}

class FormatterTable : public ::testing::TestWithParam<Case> {};

TEST_P(FormatterTable, TextAndLog) {
  CReceivedDataFormatter f;
  int i = 0;
  for (const Step& st : GetParam().steps) {
    FormattedBlock out;
    f.Format(st.bytes.data(), st.bytes.size(), st.s, st.lastCommand, kT, out);
    EXPECT_EQ(out.text, st.text) << "step " << i;
    EXPECT_EQ(out.log, st.log) << "step " << i;
    ++i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, FormatterTable,
    ::testing::Values(
        Case{"OkAfterLineEnd", {{"OK\r\n", S(true, false), {P + "OK\r\n"}, Logs({"OK"})}}},
        Case{"EchoAnswerEmptyLineOk",
             {{"AT+CGMI\r\r\nZarel\r\n\r\nOK\r\n", S(true, false),
               {P + "AT+CGMI\r\n" + P + "Zarel\r\n" + P + "\r\n" + P + "OK\r\n"},
               Logs({"AT+CGMI\r", "Zarel", "", "OK"}), "AT+CGMI\r"}}},
        // The echo's CR ends the first block: not shown until the LF; the
        // carried echo line is logged when its line ends.
        Case{"CrFoldedAcrossBlocks",
             {{"AT\r", S(true, false), {P + "AT"}, {}},
              {"\r\nOK\r\n", S(true, false), {"\r\n" + P + "OK\r\n"}, Logs({"AT\r", "OK"})}}},
        // Every line start is stamped, also when it is a block's last byte.
        Case{"LineStartAtBlockEnd",
             {{"X", S(true, false), {P + "X"}, {}},
              {"\r\nO", S(true, false), {"\r\n" + P + "O"}, Logs({"X"})},
              {"K\r\n", S(true, false), {"K\r\n"}, Logs({"OK"})}}},
        Case{"EchoStampedWithLocEchoTsOnly",
             {{"OK\r\n", S(false, true), {B + "OK\r\n"}, Logs({"OK"})},
              {"AT\r\r\nOK\r\n", S(false, true), {P + "AT\r\n" + B + "OK\r\n"}, Logs({"AT\r", "OK"}), "AT\r"},
              {"AT\r\r\n", S(false, true), {B + "AT\r\n"}, Logs({"AT\r"}), "ATI\r"}}},
        Case{"NoPrefixesWhenBothOff", {{"OK\r\n", S(false, false), {"OK\r\n"}, Logs({"OK"})}}},
        Case{"CrRunsFold", {{"A\r\r\r\nB\r\r", S(false, false), {"A\r\nB"}, Logs({"A\r\r"})}}},
        Case{"CrLfSplitBetweenBlocks",
             {{"abc\r", S(false, false), {"abc"}, {}}, {"\ndef\r\n", S(false, false), {"\ndef\r\n"}, Logs({"abc", "def"})}}},
        // NUL stays out of the Text pane and neither cuts nor glues log lines.
        Case{"NulInLine",
             {{std::string("A\0B\r\nC\0\r\n", 9), S(false, false), {"AB\r\nC\r\n"},
               Logs({std::string("A\0B", 3), std::string("C\0", 2)})}}},
        Case{"NothingLoggedWhileOff",
             {{"ab\r\n", S(false, false, false, false), {"ab\r\n"}, {}},
              {"cd", S(false, false, false, false), {"cd"}, {}},
              {"ef\r\n", S(false, false), {"ef\r\n"}, Logs({"ef"})}}},
        // A lone CR ends its line (numeric results "0\r"); the next line gets
        // its prefix, also when the CR ended the block before. The log
        // keeps CR LF lines only.
        Case{"LoneCrEndsLine",
             {{"ATV0\r0\r", S(true, false), {P + "ATV0\r" + P + "0"}, {}},
              {"AT+CGSN\r", S(true, false), {"\r" + P + "AT+CGSN"}, {}},
              {"\r\n123\r\n\r\n0\r", S(true, false), {"\r\n" + P + "123\r\n" + P + "\r\n" + P + "0"},
               Logs({"ATV0\r0\rAT+CGSN\r", "123", ""})}}},
        Case{"LoneCrWithoutStamps",
             {{"0\r1\r", S(false, false), {"0\r1"}, {}}, {"2", S(false, false), {"\r2"}, {}}}},
        // A CR at a line start is an empty line of its own.
        Case{"LoneCrAtLineStart", {{"A\r\n\rB", S(true, false), {P + "A\r\n" + P + "\r" + P + "B"}, Logs({"A"})}}},
        // The echo after a lone CR still gets the time with Loc Echo TS.
        Case{"EchoAfterLoneCr",
             {{"0\r", S(false, true), {B + "0"}, {}},
              {"ATI\r\r\nX\r\n", S(false, true), {"\r" + P + "ATI\r\n" + B + "X\r\n"},
               Logs({"0\rATI\r", "X"}), "ATI\r"}}},
        // A CR run split between blocks is still one CR.
        Case{"CrRunAcrossBlocks",
             {{"OK\r", S(true, false), {P + "OK"}, {}},
              {"\r", S(true, false), {}, {}},
              {"\r\nX", S(true, false), {"\r\n" + P + "X"}, Logs({"OK\r\r"})}}},
        Case{"EmptyBlockChangesNothing",
             {{"", S(true, false), {}, {}}, {"OK\r\n", S(true, false), {P + "OK\r\n"}, Logs({"OK"})}}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(Formatter, HexLinesOf4096WithPrefixes) {
  CReceivedDataFormatter f;
  std::string block(5000, '\x7f');
  block[0] = '\0';
  FormattedBlock out;
  f.Format(block.data(), block.size(), S(false, false, true), {}, kT, out);
  ASSERT_EQ(out.hex.size(), 2u);
  EXPECT_EQ(out.hex[0].size(), 14 + 4096 * 3 + 2);
  EXPECT_EQ(out.hex[0].substr(0, 14 + 6), P + "00 7f ");
  EXPECT_EQ(out.hex[0].substr(out.hex[0].size() - 5), "7f \r\n");
  EXPECT_EQ(out.hex[1], B + [] {
    std::string s;
    for (int i = 0; i < 904; ++i) s += "7f ";
    return s;
  }() + "\r\n");
}

TEST(Formatter, HexPrefixFollowsLineEndsWhenViewSwitchedOn) {
  CReceivedDataFormatter f;
  FormattedBlock out;
  f.Format("ab", 2, S(false, false, false), {}, kT, out);  // Hex off, no line end
  f.Format("c\r\n", 3, S(false, false, true), {}, kT, out);
  ASSERT_EQ(out.hex.size(), 1u);
  EXPECT_EQ(out.hex[0], "63 0d 0a \r\n");
  out.Clear();
  f.Format("OK", 2, S(false, false, true), {}, kT, out);  // after a hex piece: stamped
  EXPECT_EQ(out.hex, std::vector<std::string>{P + "4f 4b \r\n"});
  out.Clear();
  f.Format("x", 1, S(false, false, false), {}, kT, out);
  f.Format("y", 1, S(false, false, true), {}, kT, out);
  EXPECT_EQ(out.hex, std::vector<std::string>{"79 \r\n"});
}

TEST(Formatter, LongBlockWithoutLineEndInPiecesAndCarried) {
  CReceivedDataFormatter f;
  std::string block(40000, 'x');
  FormattedBlock out;
  f.Format(block.data(), block.size(), S(true, false), {}, kT, out);
  ASSERT_EQ(out.text.size(), 3u);
  EXPECT_EQ(out.text[0], P + std::string(16384, 'x'));  // no line break added
  EXPECT_EQ(out.text[1], std::string(16384, 'x'));
  EXPECT_EQ(out.text[2], std::string(7232, 'x'));
  EXPECT_TRUE(out.log.empty());
  std::string tail;
  ASSERT_TRUE(f.TakeLogTail(tail));
  EXPECT_EQ(tail, "<<<:  " + block);
  EXPECT_FALSE(f.TakeLogTail(tail));
}

TEST(Formatter, CarryIsBounded) {
  CReceivedDataFormatter f;
  std::string block(CReceivedDataFormatter::kLogCarryLimit + 10, 'z');
  FormattedBlock out;
  f.Format(block.data(), block.size(), S(false, false), {}, kT, out);
  ASSERT_EQ(out.log.size(), 1u);
  EXPECT_EQ(out.log[0].size(), 6 + block.size());
}

// Whatever the block boundaries, text, hex and log carry the same bytes.
TEST(Formatter, SplitsDoNotChangeWhatIsLogged) {
  std::string traffic;
  for (int i = 0; i < 200; ++i) traffic += "+CSQ: " + std::to_string(i) + ",99\r\r\n" + std::string(i % 3, '\0');
  auto run = [&](size_t step) {
    CReceivedDataFormatter f;
    std::vector<std::string> log;
    std::string hex;
    for (size_t at = 0; at < traffic.size(); at += step) {
      FormattedBlock out;
      const size_t n = std::min(step, traffic.size() - at);
      f.Format(traffic.data() + at, n, S(false, false, true), {}, kT, out);
      log.insert(log.end(), out.log.begin(), out.log.end());
      for (auto& h : out.hex) {
        const size_t pre = (h[2] == ':' || h[0] == ' ') ? 14 : 0;  // time or blank prefix
        hex += h.substr(pre, h.size() - 2 - pre);
      }
    }
    return std::make_pair(log, hex);
  };
  const auto whole = run(traffic.size());
  for (size_t step : {1u, 2u, 7u, 64u}) {
    const auto split = run(step);
    EXPECT_EQ(split.first, whole.first) << step;
    EXPECT_EQ(split.second, whole.second) << step;
  }
  EXPECT_EQ(whole.first.size(), 200u);
}

}  // namespace

#include "BandTable.h"

#include <array>

#include "AnswerText.h"

namespace analyzer {

namespace {

struct UmtsRow {
  const char* band;
  int low, high;
  int extraFirst, extraLast, extraStep;  // additional channels in steps; step 0: none
  std::array<int, 6> extras;             // additional channels one by one; 0: none
};

// Downlink channel numbers (general and additional) by band, in the order
// they are tested. Band VI has no row: its channels are band V channels.
const UmtsRow kUmts[] = {
    {"1800 MHz (FDD III)", 1162, 1513, 0, 0, 0, {}},
    {"1700 MHz (FDD IV)", 1537, 1738, 1887, 2087, 25, {}},
    {"2600 MHz (FDD VII)", 2237, 2563, 2587, 2912, 25, {}},
    {"900 MHz (FDD VIII)", 2937, 3088, 0, 0, 0, {}},
    {"1700 MHz (FDD X)", 3112, 3388, 3412, 3687, 25, {}},
    {"1500 MHz (FDD XI)", 3712, 3812, 0, 0, 0, {}},
    {"700 MHz (FDD XII)", 3837, 3903, 0, 0, 0, {3927, 3932, 3957, 3962, 3987, 3992}},
    {"700 MHz (FDD XIII)", 4017, 4043, 0, 0, 0, {4067, 4092}},
    {"700 MHz (FDD XIV)", 4117, 4143, 0, 0, 0, {4167, 4192}},
    {"850 MHz (FDD V)", 4357, 4458, 0, 0, 0, {1007, 1012, 1032, 1037, 1062, 1087}},
    {"1800 MHz (FDD IX)", 9237, 9387, 0, 0, 0, {}},
    {"1900 MHz (FDD II)", 9662, 9938, 412, 687, 25, {}},
    {"2100 MHz (FDD I)", 10562, 10838, 0, 0, 0, {}},
};

bool Holds(const UmtsRow& row, int ch) {
  if (ch >= row.low && ch <= row.high) return true;
  if (row.extraStep && ch >= row.extraFirst && ch <= row.extraLast &&
      (ch - row.extraFirst) % row.extraStep == 0)
    return true;
  for (int e : row.extras)
    if (e != 0 && e == ch) return true;
  return false;
}

// The channel text after key, up to " PWR:"; nullopt without " PWR:".
std::optional<int> Channel(std::string_view line, size_t keyEnd) {
  size_t pwr = line.find(" PWR:", keyEnd);
  if (pwr == std::string_view::npos) return std::nullopt;
  return LeadingInt(line.substr(keyEnd, pwr - keyEnd));
}

}  // namespace

int BandIndicator(std::string_view bandSetting) {
  return bandSetting.empty() ? -1 - '0' : bandSetting[0] - '0';
}

std::optional<std::string> UmtsBandFor(int uarfcn) {
  for (const UmtsRow& row : kUmts)
    if (Holds(row, uarfcn)) return std::string("Current Selected UMTS Band: ") + row.band;
  return std::nullopt;
}

std::optional<std::string> GsmBandFor(int arfcn, int bandIndicator) {
  const char* band = nullptr;
  if (arfcn < 125 || (arfcn >= 955 && arfcn <= 1023))
    band = "GSM 900MHz";
  else if (arfcn >= 128 && arfcn <= 251)
    band = "GSM 850MHz";
  else if (arfcn >= 512 && arfcn <= 810 && (bandIndicator == 0 || bandIndicator == 2))
    band = "DCS 1800MHz";
  else if (arfcn >= 512 && arfcn <= 810 && (bandIndicator == 1 || bandIndicator == 3))
    band = "PCS 1900MHz";
  else if (arfcn >= 811 && arfcn <= 885)
    band = "DCS 1800MHz";
  if (!band) return std::nullopt;
  return std::string("Current selected GSM Band: ") + band;
}

BandLabels BandLabelsFor(std::string_view servingLine, std::string_view bandSetting) {
  BandLabels out;  // both reset
  // "UARFCN:" first: a 3G line also holds "ARFCN:" inside it.
  if (size_t u = servingLine.find("UARFCN:"); u != std::string_view::npos) {
    std::optional<int> ch = Channel(servingLine, u + 7);
    if (!ch) return out;
    if (std::optional<std::string> band = UmtsBandFor(*ch)) out.umts = {*band, true};
    return out;
  }
  if (servingLine.find("EARFCN:") != std::string_view::npos) return out;
  size_t a = servingLine.find("ARFCN:");
  if (a == std::string_view::npos) return out;
  std::optional<int> ch = Channel(servingLine, a + 6);
  if (!ch) return out;
  if (std::optional<std::string> band = GsmBandFor(*ch, BandIndicator(bandSetting))) out.gsm = {*band, true};
  return out;
}

}  // namespace analyzer

#pragma once
// The band in use from the channel number of the serving-cell report: the
// UARFCN of a 3G report, the ARFCN of a 2G report. An LTE report (EARFCN)
// shows no band. DCS 1800 and PCS 1900 share GSM channels 512-810; the
// module's band setting (the "#BND?" answer kept at Connect) decides.

#include <optional>
#include <string>
#include <string_view>

namespace analyzer {

inline constexpr const char* kGsmBandReset = "GSM Band:";
inline constexpr const char* kUmtsBandReset = "UMTS Band:";

struct BandLabel {
  std::string text;
  bool enabled = false;
  bool operator==(const BandLabel&) const = default;
};
struct BandLabels {
  BandLabel gsm{kGsmBandReset, false};
  BandLabel umts{kUmtsBandReset, false};
  bool operator==(const BandLabels&) const = default;
};

// The first character of the band setting as a number; negative when the
// setting is empty.
int BandIndicator(std::string_view bandSetting);

// The rows of the two tables; nullopt when no row holds the channel.
std::optional<std::string> UmtsBandFor(int uarfcn);
std::optional<std::string> GsmBandFor(int arfcn, int bandIndicator);

// Both labels for a serving-cell line ("Serving Cell: ..."). A line whose
// channel no row holds gives both labels reset, so that the band of an
// earlier cell is never shown for this one.
BandLabels BandLabelsFor(std::string_view servingLine, std::string_view bandSetting);

}  // namespace analyzer

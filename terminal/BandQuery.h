#pragma once
// The refusals of the terminal's commands that open a window onto the
// module (band selection, network analyzer), and the band query itself.

#include <optional>
#include <string>
#include <string_view>

#include "AtLink.h"

namespace tool_text {
inline constexpr const char* kBusy = "not possible to push this button while sequencing/looping";
inline constexpr const char* kNotConnected = "Module Not Connected";
inline constexpr const char* kTarvex = "Functionality currently not available\nfor Tarvex modules";
inline constexpr const char* kHv672 =
    "Functionality currently not available\nfor module of HV672 Series";
inline constexpr const char* kBandUndefined = "Band Selection command not defined";
inline constexpr const char* kBandCreateError = "Error creating Dialog [Band Selection]";
inline constexpr const char* kAnalyzerCreateError = "Error creating Dialog [Network Analyzer]";
}  // namespace tool_text

// The first refusal that applies, in this order: a running sequence or loop,
// no connection, a Tarvex module, a model of the HV672 series. None: the
// window may open. model is the main window's model text (its first 127
// characters count).
std::optional<std::string> RefuseModuleWindow(bool runActive, bool connected, bool tarvexModule,
                                              std::string_view model);

// AT#BND=? on a link held under the AT lock with the receive pause raised:
// true when the module answered with its band list, which then reaches the
// log panes. "ERROR" ends the wait at once; 2000 ms without an answer is a
// refusal too. Leaves the receive side flushed.
bool QueryBandCapability(IAtLink& link, IEchoSink* sink, bool numeric);

#pragma once
// Module identification: tells Bluetooth, Wi-Fi and cellular modules apart
// and reads their identity. Runs on the freshly opened channel before the
// receive loop starts, so it takes no lock. No step fails the connection: a
// step that gets no usable answer leaves its result unset.

#include <optional>
#include <string>

#include "AtLink.h"

// Widths of the identity members (a text keeps width - 1 characters).
enum IdentityWidth : size_t {
  kImeiWidth = 16,
  kImsiWidth = 16,
  kMccMncWidth = 7,
  kIccidWidth = 23,
  kBandListWidth = 256,
  kBandWidth = 64,
  kFwReleaseWidth = 100,
};

// What other windows read of the module later (the main dialog keeps it).
struct ModuleIdentity {
  std::string imei, imsi, mccMnc, iccid, bandList, band, fwRelease;
  bool bluetooth = false;
  bool wifi = false;
};

// The texts Connect shows; each absent unless a step produced it.
struct IdentityTexts {
  std::optional<std::string> address, imei, manufacturer, model, firmware;
};

struct IdentifyOptions {
  bool numeric = false;    // the module answers with numeric result codes
  bool echoError = false;  // the module refused "ATE1" and does not echo
};

// The whole identification. Clears ident first. swPkgVSupported is the
// terminal's flag: set to 0 before AT#SWPKGV and to 1 when it is accepted,
// untouched when the command is not sent.
IdentityTexts IdentifyModule(IAtLink& link, IEchoSink* sink, const IdentifyOptions& opt,
                             ModuleIdentity& ident, int& swPkgVSupported);

// Family tests. makerIsOwn is set only when they return true.
bool IdentifyBluetoothModule(IAtLink& link, IEchoSink* sink, bool& makerIsOwn);
bool IdentifyWifiModule(IAtLink& link, IEchoSink* sink, bool& makerIsOwn, bool numeric);
// Address, model and firmware of a Wi-Fi module; always true.
bool ReadWifiIdentity(IAtLink& link, IEchoSink* sink, IdentityTexts& texts, bool numeric);
// Address, model and firmware of a Bluetooth module.
void ReadBluetoothIdentity(IAtLink& link, IEchoSink* sink, IdentityTexts& texts);

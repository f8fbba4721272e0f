/*
 * Turns the settings into an open connection in a fixed order: channel record, bridge device,
 * open, modem lines, handshake, identification, SIM PIN, receive loop. RunConnect drives the steps
 * and keeps their results in ConnectState, while the helpers talk to the module through IAtLink
 * and show what they read through the echo sink. The loop is started last because the earlier
 * steps read their answers from the same link.
 */
#include "Connect.h"

#include <cstdio>

#include "CommandText.h"
#include "Device.h"
#include "GlobalLock.h"
#include "ReporterClient.h"

namespace {

constexpr uint32_t kLineSettleMs = 50;
constexpr uint32_t kFirstHandshakeMs = 1000;
constexpr uint32_t kNumericHandshakeMs = 2000;
constexpr uint32_t kCpinQueryMs = 2000;
constexpr uint32_t kCpinSettleMs = 300;
// PIN verification on the SIM can take a few seconds.
constexpr uint32_t kPinResultMs = 5000;
constexpr int kHandshakeRead = 1024;
constexpr size_t kDeviceErrorMax = CDevice::kErrorTextMax;

std::string Trim(const std::string& s) {
  const char* ws = " \t\r\n\v\f";
  size_t b = s.find_first_not_of(ws);
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(ws);
  return s.substr(b, e - b + 1);
}

// fmt must take exactly one int; text beyond 127 characters is cut.
std::string Format(const char* fmt, int value) {
  char buf[128];
  std::snprintf(buf, sizeof buf, fmt, value);
  return buf;
}

// Needs st.ident filled already, since it selects the label and source of the first field. A text
// that is absent leaves its field untouched, and an absent manufacturer also leaves
// st.manufacturer and st.tarvexModule as they were.
void ShowIdentityTexts(IConnectHost& host, const IdentityTexts& t, ConnectState& st) {
  const std::optional<std::string>* first = &t.imei;
  const char* label = "IMEI:";
  if (st.ident.bluetooth) {
    first = &t.address;
    label = "BT Address:";
  } else if (st.ident.wifi) {
    first = &t.address;
    label = "MAC Address:";
  }
  // Shown without the blanks a module may put around a value (" MODEM 900 ");
  // the model shown is the one the other windows read.
  if (*first) host.ShowIdentity(IdentityField::First, label, Trim(**first));
  if (t.manufacturer) {
    st.manufacturer = Trim(*t.manufacturer);
    host.ShowIdentity(IdentityField::Manufacturer, "Manufacturer:", st.manufacturer);
    st.tarvexModule = st.manufacturer == "Tarvex";
  }
  if (t.model) host.ShowIdentity(IdentityField::Model, "Model:", Trim(*t.model));
  if (t.firmware) host.ShowIdentity(IdentityField::Firmware, "Fw Release:", Trim(*t.firmware));
}

// The bridge's device list: echoes it and picks the chosen description.
// False (after its message) when Connect must stop.
bool ChooseFtdiDevice(ConnectContext& ctx, const ConnectSettings& s, ConnectState& st) {
  IConnectHost& host = ctx.host;
  std::string version;
  // The version only proves that the library answers; its text is not used.
  if (!ctx.ftdi || ctx.ftdi->GetLibraryVersion(&version) != 0) {
    host.ShowMessage(connect_text::kFtdiVersion);
    return false;
  }
  uint32_t count = 0;
  int status = ctx.ftdi->CreateDeviceInfoList(&count);
  if (status != 0) {
    host.ShowMessage(Format("SPI Can not get number of devices, err: %d\n", status));
    return false;
  }
  std::vector<std::string> list;
  if (ctx.ftdi->GetDeviceInfoList(&list) != 0) return true;  // the earlier description stays
  if (list.size() > count) list.resize(count);  // the list as counted
  IEchoSink* term = host.Terminal();
  for (size_t i = 0; i < list.size(); ++i) {
    Echo(term, Format("Dev %d:\r\n", static_cast<int>(i)));
    Echo(term, "  Description=" + list[i] + "\r\n");
  }
  // With three devices listed, -1 becomes 3 and selects list[2]. With none listed it becomes 0,
  // which the range check refuses.
  long chosen = s.ftdiDevice == -1 ? static_cast<long>(list.size()) : s.ftdiDevice;
  if (chosen < 1 || chosen > static_cast<long>(list.size())) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "FTDI device %d is not listed: %d device(s) found",
                  s.ftdiDevice, static_cast<int>(list.size()));
    host.ShowMessage(buf);
    return false;
  }
  st.ftdiDescription = list[static_cast<size_t>(chosen - 1)];
  return true;
}

}  // namespace

// A reverse search from position 0 can match only there, so this is a prefix test.
bool IsBridgeEntry(const std::string& comPort) { return comPort.rfind("FTDI", 0) == 0; }

// The arguments are codes, not bit counts: 2, 1, 0 gives "O71". Codes without a meaning here fall
// back to N, 8 and 1.
std::string FormatText(int parity, int dataBits, int stopBits) {
  static constexpr char kParity[] = {'N', 'E', 'O', 'M', 'S'};
  std::string f;
  f += parity >= 0 && parity <= 4 ? kParity[parity] : 'N';
  f += dataBits == 1 ? '7' : '8';
  f += stopBits == 1 ? '2' : '1';
  return f;
}

CChnlConfig BuildChnlConfig(const ConnectSettings& s) {
  CChnlConfig cfg;
  cfg.ChnlType = IsBridgeEntry(s.comPort) ? kChnlSpi : kChnlSerial;
  cfg.ChnlPort = s.comPort;
  cfg.ChnlFormat = FormatText(s.comParity, s.comDataBits, s.comStopBits);
  cfg.ChnlFlow = s.comFlowControl == 2 ? "H" : "N";
  cfg.ChnlSpeed = s.comSpeed;
  cfg.ChnlMaxSpeed = s.comSpeed;
  return cfg;
}

bool RunHandshake(IAtLink& link, IEchoSink* sink, ConnectState& st) {
  st.echoError = false;
  st.numericResults = false;
  link.Write("ATE1\r");
  bool second = false;
  int r = link.WaitForEither("OK", "ERROR", kFirstHandshakeMs, &second);
  if (second) st.echoError = true;
  // No verbose result came, so the module may be set to numeric codes: the command is repeated and
  // "0" or "4" is looked for. After an "ERROR" this is skipped, because the module has already
  // answered.
  if (r < 0 && !st.echoError) {
    link.RxFlush();
    link.Write("ATE1\r");
    second = false;
    r = link.WaitForEither("0", "4", kNumericHandshakeMs, &second);
    if (second) st.echoError = true;
    if (r >= 0) st.numericResults = true;
  }
  if (r < 0) return false;
  // Gives the rest of the answer time to arrive, so that it is shown now and not left for the next
  // exchange.
  link.SleepMs(kLineSettleMs);
  if (link.RxAvailable() > 0) {
    std::string bytes;
    link.Read(bytes, kHandshakeRead);
    Echo(sink, bytes);
    // An echoed command proves that echo is on in spite of the error result, so the error is
    // withdrawn.
    if (st.echoError && bytes.find("ATE1") != std::string::npos) st.echoError = false;
  }
  link.RxFlush();
  return true;
}

// "+CPIN: SIM PIN\r\n\r\nOK\r\n" gives "SIM PIN". When no line end follows, the whole rest is
// returned.
std::optional<std::string> CpinCode(std::string_view answer) {
  static constexpr std::string_view kPrefix = "+CPIN: ";
  size_t p = answer.find(kPrefix);
  if (p == std::string_view::npos) return std::nullopt;
  std::string_view rest = answer.substr(p + kPrefix.size());
  size_t end = rest.find_first_of("\r\n");
  return std::string(end == std::string_view::npos ? rest : rest.substr(0, end));
}

std::string MaskPin(std::string_view bytes, const std::string& pin) {
  std::string out = RedactSecrets(bytes);
  // An empty PIN would match everywhere and advance the loop below by nothing, so it would never
  // end.
  if (pin.empty()) return out;
  // The stars are as many as the PIN's characters, so the search resumes right behind them.
  for (size_t p = out.find(pin); p != std::string::npos; p = out.find(pin, p + pin.size()))
    out.replace(p, pin.size(), std::string(pin.size(), '*'));
  return out;
}

PinResult EnterSimPin(IAtLink& link, IEchoSink* sink, const std::string& pin) {
  if (pin.empty()) return PinResult::NotAsked;
  // The PIN is placed inside a quoted command, so it is checked before anything is sent.
  if (!IsCommandSafe(pin)) return PinResult::Unsendable;
  link.Write("AT+CPIN?\r");
  if (link.WaitFor("OK", kCpinQueryMs) < 0) {
    link.RxFlush();
    return PinResult::NoAnswer;
  }
  link.SleepMs(kCpinSettleMs);
  std::string answer;
  if (link.RxAvailable() > 0) {
    link.Read(answer, kHandshakeRead);
    Echo(sink, answer);
  }
  link.RxFlush();
  std::optional<std::string> code = CpinCode(answer);
  // Only this exact code leads to sending the PIN. Codes such as "READY" or "SIM PUK" end here, so
  // no attempt is spent on them.
  if (!code || *code != "SIM PIN") return PinResult::NotNeeded;

  link.Write("AT+CPIN=\"" + pin + "\"\r");
  bool refused = false;
  // The module echoes a command before it answers it, so once the final
  // result is in, the whole echo is too and is masked in one piece.
  int r = link.WaitForEither("\nOK\r", "ERROR", kPinResultMs, &refused);
  std::string reply;
  if (link.RxAvailable() > 0) link.Read(reply, kHandshakeRead);
  Echo(sink, MaskPin(reply, pin));
  link.RxFlush();
  if (r < 0) return PinResult::NoFinalResult;
  return refused ? PinResult::Rejected : PinResult::Entered;
}

bool RunConnect(ConnectContext& ctx, const ConnectSettings& s, ConnectState& st) {
  IConnectHost& host = ctx.host;
  host.SetLineWaitAbort(true);
  // Being connected already counts as success; only the abort raised above has to be cleared.
  if (st.connected) {
    host.SetLineWaitAbort(false);
    return true;
  }
  host.EnterBusy();
  host.DropChannel();
  st.echoError = false;
  st.numericResults = false;

  // Failures after EnterBusy leave through here, so that the channel is dropped, the busy state
  // ends and the wait abort is cleared.
  auto fail = [&] {
    host.DropChannel();
    host.LeaveFailed();
    host.SetLineWaitAbort(false);
    return false;
  };

  CChnlConfig cfg = BuildChnlConfig(s);
  if (cfg.ChnlType == kChnlSpi) {
    if (!ChooseFtdiDevice(ctx, s, st)) return fail();
    // Until here the port held the list entry that selected the bridge; the bridge is opened by
    // the device's description.
    cfg.ChnlPort = st.ftdiDescription;
  }

  std::string deviceError;
  std::shared_ptr<IAtLink> link = host.OpenChannel(cfg, deviceError);
  if (!link || !link->IsOpen()) {
    host.ShowMessage("RS232 " + deviceError.substr(0, kDeviceErrorMax));
    return fail();
  }
  IEchoSink* term = host.Terminal();

  // A pseudo-terminal has no modem lines; their failure is not an error.
  link->SleepMs(kLineSettleMs);
  link->SetRts(true);
  link->SetDtr(true);
  link->SleepMs(kLineSettleMs);

  IdentityTexts texts;
  if (s.sendInitialATCommands == 1) {
    if (!RunHandshake(*link, term, st)) {
      // Dropped before the message so that the connection holds no channel while it is shown. The
      // second drop in fail() then finds none.
      host.DropChannel();
      host.ShowMessage(connect_text::kNoResponse);
      Echo(term, connect_text::kTimeoutLine);
      return fail();
    }
    texts = IdentifyModule(*link, term, IdentifyOptions{st.numericResults, st.echoError},
                           st.ident, st.swPkgVSupported);
  } else {
    // Nothing was asked, so the identity of an earlier module must not remain. texts stays empty
    // and no identity field is changed.
    st.ident = ModuleIdentity{};
  }
  // The window may have been closed during the exchanges above, so this is asked before the fields
  // are filled and again after the PIN step.
  if (host.Closing()) return fail();
  ShowIdentityTexts(host, texts, st);

  if (s.autoEnterPin && !s.pin.empty() && !st.pinAutoEntryOff) {
    switch (EnterSimPin(*link, term, s.pin)) {
      case PinResult::Rejected:
        st.pinAutoEntryOff = true;
        host.ShowMessage(connect_text::kPinRejected);
        break;
      case PinResult::Unsendable:
        host.ShowMessage(connect_text::kPinUnsendable);
        break;
      // The other results pass without a message. No PIN result, not even a rejection, ends
      // Connect.
      default:
        break;
    }
  }

  if (host.Closing()) return fail();
  // Nothing of the exchanges above may reach the loop.
  link->RxFlush();
  {
    // Both flags are reset before the loop is posted, so that a stop or pause left from an earlier
    // connection does not reach the new one.
    std::lock_guard<std::recursive_mutex> lk(g_serialLock);
    ctx.rxFlags.pause.Clear();
    ctx.rxFlags.stop.store(false);
  }
  ctx.rxThread.Post(ReceiveStartBlock{term, link, ctx.lineCycle, ctx.portLoss});

  st.connected = true;
  host.EnterConnected();
  host.SetLineWaitAbort(false);
  return true;
}

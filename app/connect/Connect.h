#pragma once
// Connect: builds the channel record from the settings, opens the channel,
// runs the "ATE1" handshake, identifies the module, enters the SIM PIN and
// starts the receive loop. The main dialog implements IConnectHost for what
// it shows and calls RunConnect from its Connect button.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AtLink.h"
#include "ChnlConfig.h"
#include "FtdiApi.h"
#include "Identify.h"
#include "ReceiveThread.h"

// The settings Connect reads.
struct ConnectSettings {
  std::string comPort;
  std::string comSpeed;
  int comParity = 0;
  int comDataBits = 0;
  int comStopBits = 0;
  int comFlowControl = 0;
  int ftdiDevice = 2;  // 1-based, as the port page numbers them; -1 the last listed device
  int sendInitialATCommands = 1;
  bool autoEnterPin = false;
  std::string pin;  // from the secret store; never shown
};

// Only the port list's bridge entry selects the SPI bridge; a serial adapter
// whose description merely contains "FTDI" stays a serial port.
bool IsBridgeEntry(const std::string& comPort);
// "N81" and the like from the format codes.
std::string FormatText(int parity, int dataBits, int stopBits);
// The record for the settings (serial form, or type 9 for the bridge entry;
// the bridge's port is the chosen device's description, set by Connect).
CChnlConfig BuildChnlConfig(const ConnectSettings& s);

// Where the identity texts are shown.
enum class IdentityField { First, Manufacturer, Model, Firmware };

class IConnectHost {
 public:
  virtual ~IConnectHost() = default;
  // The terminal's received-data routine; null while there is no terminal.
  virtual IEchoSink* Terminal() = 0;
  virtual void ShowMessage(const std::string& text) = 0;
  // The terminal's modem-line wait abort (raised at start, cleared at end).
  virtual void SetLineWaitAbort(bool raised) = 0;
  // Wait cursor on; the Connect buttons disabled.
  virtual void EnterBusy() = 0;
  // Failure exit: Connect buttons enabled again, wait cursor off.
  virtual void LeaveFailed() = 0;
  // Builds the channel, keeps it as the connection's channel and returns a
  // link over it (null when none could be built); deviceError gets the
  // channel's last device error when it is not open.
  virtual std::shared_ptr<IAtLink> OpenChannel(const CChnlConfig& cfg,
                                               std::string& deviceError) = 0;
  // Deletes the connection's channel, if any.
  virtual void DropChannel() = 0;
  // Enables the field's label, sets its label text and its value.
  virtual void ShowIdentity(IdentityField field, const std::string& label,
                            const std::string& value) = 0;
  // Buttons and open feature windows to the connected state; cursor off.
  virtual void EnterConnected() = 0;
  // The user closed the main window meanwhile: the program ends, so Connect
  // stops where it is, sends nothing more and opens no connection.
  virtual bool Closing() { return false; }
};

// Main-dialog state Connect reads and writes.
struct ConnectState {
  bool connected = false;
  bool echoError = false;
  bool numericResults = false;
  ModuleIdentity ident;
  int swPkgVSupported = 0;  // the terminal's flag
  std::string manufacturer;
  bool tarvexModule = false;
  std::string ftdiDescription;
  // Set when the SIM rejected the stored PIN: no automatic entry for the
  // rest of the run, so repeated Connects cannot lock the SIM.
  bool pinAutoEntryOff = false;
};

struct ConnectContext {
  IConnectHost& host;
  ReceiveFlags& rxFlags;
  IReceiveStarter& rxThread;  // the CThreadEx1
  ILineCycle* lineCycle = nullptr;  // the terminal's; null: none
  IFtdiEnum* ftdi = nullptr;        // FtdiEnum(); null: the bridge cannot be listed
  IPortLossSink* portLoss = nullptr;  // told by the receive loop when the port goes
};

// Texts Connect shows.
namespace connect_text {
inline constexpr const char* kNoResponse = "Timeout\nNo Response while expecting \"OK\"";
inline constexpr const char* kTimeoutLine = " - - - Timeout - - - \r\n";
inline constexpr const char* kFtdiVersion = "Error reading FTDI library version";
inline constexpr const char* kPinRejected =
    "The SIM rejected the stored PIN.\nAutomatic PIN entry is off until the program is "
    "restarted.";
inline constexpr const char* kPinUnsendable =
    "The stored PIN contains characters that cannot be sent to the module; it was not "
    "entered.";
}  // namespace connect_text

// The whole Connect; returns true when the connection is open.
bool RunConnect(ConnectContext& ctx, const ConnectSettings& s, ConnectState& st);

// The handshake on an open link: true when the module answered. Sets
// st.echoError and st.numericResults.
bool RunHandshake(IAtLink& link, IEchoSink* sink, ConnectState& st);

// The SIM PIN step on an open link (only when entry is on and a PIN is
// stored). The PIN never reaches the sink.
enum class PinResult { NotAsked, NoAnswer, NotNeeded, Entered, Rejected, NoFinalResult, Unsendable };
PinResult EnterSimPin(IAtLink& link, IEchoSink* sink, const std::string& pin);

// The code after "+CPIN: " wherever that line stands; none without one.
std::optional<std::string> CpinCode(std::string_view answer);
// The bytes with the PIN masked wherever it stands.
std::string MaskPin(std::string_view bytes, const std::string& pin);

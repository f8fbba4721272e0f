#pragma once
// The simulated module: answers AT commands on the master side of a
// pseudo-terminal; the program (or a test) opens the slave path like a
// serial port. Tests start it in-process, script it and read what it got.
//
//   modemsim::ModemSim sim;                       // default scenario
//   ASSERT_TRUE(sim.Start());
//   open sim.SlavePath() ...
//   sim.SetAnswer("AT+CSQ", "+CSQ: 17,99");       // info line, then OK
//   sim.Inject("\r\nRING\r\n");                   // unsolicited
//   sim.WaitForReceived("AT+CSQ\r", 2000);        // bounded wait

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace modemsim {

class Session;

// One message of the SMS store: its <stat> (0 received unread, 1 received
// read, 2 stored unsent, 3 stored sent) and its PDU in hex, SMSC
// information first, as PDU-mode listings show it.
struct StoredSms {
  int stat = 0;
  std::string pdu;
};

// A message memory ("SM" the SIM, "ME" the module): messages by index.
struct SmsMemory {
  int capacity = 50;
  std::map<int, StoredSms> messages;
};

// A message AT+CMGS handed to the network.
struct SentSms {
  int mr = 0;               // the reference +CMGS answered
  bool pduMode = false;
  std::string pdu;          // PDU mode: the PDU as received
  int length = 0;           // PDU mode: the length announced
  std::string da;           // text mode: destination as given
  int toda = 129;           // text mode: its type of address
  std::string text;         // text mode: the bytes of the text
};

// One entry of a phonebook storage, as +CPBR lists it.
struct PhonebookEntry {
  std::string number;
  int type = 129;    // 145 international ("+..."), 129 otherwise
  std::string text;  // the name, as stored (quotes and commas included)
};

// A phonebook storage ("SM" the SIM's, "LD" the last dialled numbers, "ME"
// the module's own).
struct Phonebook {
  int capacity = 250;
  int numberLength = 40;  // longest number +CPBW takes
  int textLength = 14;    // longest name +CPBW takes
  bool writable = true;   // "LD" is written by dialling only
  std::map<int, PhonebookEntry> entries;
};

// What happens to a dialled voice call. An empty result: the far end answers
// and stays until ATH. "NO CARRIER": it answers and hangs up afterMs later.
// Any other result ("BUSY", "NO ANSWER", "NO DIALTONE", "+CME ERROR: 30"):
// the call is not answered and the result comes afterMs after the dial.
struct CallOutcome {
  std::string result;
  int afterMs = 0;
};

// A voice call the module has up (or is dialling).
struct SimCall {
  int id = 0;
  std::string number;
};

// One answer of the module to a command line.
struct Reply {
  std::vector<std::string> lines;  // information lines
  // Text typed at the prompt comes back as it is typed (with echo on), as a
  // module does with the text of an SMS.
  bool echoData = false;
  std::string result = "OK";       // final result in verbose form; empty: none
  int delayMs = -1;                // before the first byte; -1: the module's default
  int chunkSize = -1;              // split into pieces of this size; -1: default, 0: whole
  int chunkGapMs = -1;             // pause between pieces; -1: default
  bool silent = false;             // withhold the whole answer
  // After the lines the module sends "\r\n> " and takes raw data: up to a
  // Ctrl-Z (Esc cancels), or exactly rawLength bytes when that is above 0.
  // onData then gives the answer (none: "OK").
  bool prompt = false;
  size_t rawLength = 0;
  // The text input takes Ctrl-Z as text and ends only at Esc: a module
  // that never answers what was typed at the prompt.
  bool escOnly = false;
  std::string promptText;  // what the prompt sends; empty: "\r\n> "
  std::function<Reply(Session&, const std::string& data)> onData;

  static Reply Ok(std::vector<std::string> lines = {});
  static Reply Error();
  static Reply Silent();
  // "+CME ERROR: <n>" (or plain "ERROR" while +CMEE is 0).
  static Reply CmeError(int code);
  // A text as a scenario file writes it: lines split at "\n"; a last line
  // that is a result code ("OK", "ERROR", "+CME ERROR: ...", "NO CARRIER",
  // ...) is the result, else "OK" follows.
  static Reply FromText(std::string_view text);
};

// What a command handler may read and change.
struct SimState {
  bool echo = true;
  bool verbose = true;
  int cmee = 0;                   // 0 ERROR, 1 numeric, 2 verbose +CME ERROR
  std::string sim = "READY";      // READY, SIM PIN, SIM PUK, NOT INSERTED
  std::string pin = "1234";
  std::string puk = "12345678";
  int pinAttempts = 3;
  std::string pin2 = "5678";      // changed or unblocked by a service code only
  std::string puk2 = "87654321";
  std::string barringPassword = "0000";  // the network's call-barring password
  // The SMS store (SmsAnswers.cpp): the memories by name, the ones +CPMS
  // chose (read and delete, write and send, receive), the service centre,
  // how PDU-mode listings write the alpha field ("empty" 1,1,,23, "quoted"
  // 1,1,"",23, "none" 1,1,23), what was sent and the next reference.
  std::map<std::string, SmsMemory> smsMemories;
  std::string cpms[3] = {"SM", "SM", "SM"};
  std::string csca = "+393359609600";
  int cscaType = 145;
  std::string cmglAlpha = "empty";
  // AT+CMGS never answers the message: its text input stays open, Ctrl-Z
  // included, until Esc.
  bool smsBodyUnanswered = false;
  // Unsolicited lines a PDU-mode listing sends between a header and its PDU
  // line, one per message in turn ("RING", "+CMTI: \"SM\",3"), as a module
  // does when they fall due during the listing; empty: none.
  std::vector<std::string> cmglUnsolicited;
  // Bytes sent just before the echo of a command (by the command as typed,
  // upper case, without its CR): an unsolicited line that fell due as the
  // command came, or the cut end of one ("\r\n").
  std::map<std::string, std::string> beforeEcho;
  std::vector<SentSms> smsSent;
  int smsNextMr = 0;
  // The network side of the default cellular module (CellularAnswers.cpp).
  int cfun = 1;             // +CFUN: 1 full, 0 minimum, 4 radio off
  int rssi = 17;            // +CSQ: 0-31, 99 unknown
  int ber = 99;             // +CSQ: 0-7, 99 unknown
  int regStat = 1;          // +CREG/+CEREG <stat> while the radio is on and the SIM ready: 1 home, 5 roaming
  int cregMode = 0;         // +CREG=<n>
  int ceregMode = 0;        // +CEREG=<n>
  int copsFormat = 0;       // +COPS=3,<format>: 0 long, 1 short, 2 numeric
  int cmgf = 0;             // +CMGF: 0 PDU, 1 text
  std::string cscs = "IRA"; // +CSCS
  // On-module applications (AppAnswers.cpp): the folders the module has,
  // the current one ("" the top), the files written there by full path,
  // the last file run with #M2MRUN and the last +M2M setting.
  std::set<std::string> m2mFolders = {"/mod", "/data/dvl/mod"};
  std::string m2mDir;
  std::map<std::string, std::string> m2mFiles;
  std::string m2mRun;      // "<mode>,<full path>"
  std::string m2mStart;    // "<mode>,<delay>"
  // After #SHDN the module is off: it neither echoes nor answers.
  bool off = false;
  // The radio side (NetworkAnswers.cpp): the access the module has where it
  // is, its network mode and the operator it is registered with.
  std::string rat = "4G";            // best access here: "2G", "3G" or "4G"
  int ws46 = 25;                     // +WS46 network mode
  int iotTech = 2;                   // #WS46 IoT technology
  int copsMode = 0;                  // +COPS mode: 0 automatic, 1 manual
  std::string operatorNumeric = "22201";  // the operator registered with
  int selectedAct = -1;              // the AcT of a manual selection; -1 the best
  int moni = 0;                      // #MONI cell selection: 0 serving cell, 7 all cells
  int scanDelayMs = 3000;            // an operator scan (+COPS=?) takes this long
  // Phonebooks (PhoneAnswers.cpp): the storages by name and the one +CPBS
  // chose.
  std::map<std::string, Phonebook> phonebooks;
  std::string cpbs = "SM";
  // +CPBR lists an international number with its '+'; false: the digits
  // alone with type 145, as many modules list them.
  bool cpbrPlus = true;
  // Voice calls (PhoneAnswers.cpp): #DIALMODE, what each dialled number
  // gives (by the number as dialled; "*" for every other number), the calls
  // up, and every number dialled, in order.
  int dialMode = 0;
  std::map<std::string, CallOutcome> callOutcomes;
  std::vector<SimCall> calls;
  int nextCallId = 1;
  std::vector<std::string> dialled;
};

class Session {
 public:
  SimState& state;
  // Unsolicited bytes, queued behind what is already scheduled.
  std::function<void(std::string)> send;
  // A result code ("NO CARRIER") sent unsolicited, in the result form in use.
  std::function<void(const std::string&)> sendResult;
  // Runs fn ms from now on the module's thread, with the state locked as for
  // a handler; what it sends goes behind what is scheduled then.
  std::function<void(int ms, std::function<void(Session&)> fn)> later;
  // "+CME ERROR: n" in the form +CMEE asks for.
  Reply CmeError(int code) const;
};

// Handles a command line that starts with its prefix; nullopt passes it on.
using Handler = std::function<std::optional<Reply>(Session&, const std::string& line)>;

class Scenario {
 public:
  Scenario();  // the built-in commands only (E, V, Z, &F, +CMEE, +CPIN)
  // A cellular module with identity answers and a ready SIM.
  static Scenario Default();
  // Text form, one entry a line:
  //   # comment
  //   echo on|off          verbose on|off        cmee 0|1|2
  //   sim READY|SIM PIN|SIM PUK|NOT INSERTED    pin 1234    puk 12345678
  //   delay 20             chunk 8 2  (size, gap ms)
  //   AT+CGMI => Zarel                 (\n separates lines, \r \\ \xHH escapes)
  //   AT+COPS? => +COPS: 0 ;; delay=300 chunk=4 gap=5
  //   AT+FOO => ERROR
  //   silent AT+CSQ
  // Entries add to (and override) what the scenario holds.
  bool Parse(std::string_view text, std::string* error = nullptr);
  bool Load(const std::string& path, std::string* error = nullptr);

  // The answer to one command line (matched as typed first, then ignoring
  // letter case).
  Scenario& Answer(const std::string& command, Reply reply);
  Scenario& Answer(const std::string& command, std::string_view text);
  Scenario& Silent(const std::string& command);
  // Commands with arguments or state: the longest matching prefix (letter
  // case ignored) wins.
  Scenario& Handle(const std::string& prefix, Handler handler);

  SimState state;
  int delayMs = 0;
  int chunkSize = 0;
  int chunkGapMs = 0;

  // Misbehaviour of a module on a bench (all off by default). Every random
  // choice comes from one generator seeded with seed, so a run repeats.
  uint64_t seed = 1;
  // One of these lines, unsolicited, every unsolicitedMinMs..MaxMs.
  std::vector<std::string> unsolicited;
  int unsolicitedMinMs = 0;
  int unsolicitedMaxMs = 0;
  // Every answer and unsolicited line cut at up to three random byte
  // positions, 0..splitMaxGapMs between the pieces; -1: whole.
  int splitMaxGapMs = -1;
  // A reboot: the state as the scenario started it, silence (no echo, no
  // answers) for rebootSilenceMs, then the banner line.
  int rebootSilenceMs = 3000;
  std::string rebootBanner = "RDY";
  // Reboots at random moments, rebootEveryMinMs..MaxMs apart; 0: never.
  int rebootEveryMinMs = 0;
  int rebootEveryMaxMs = 0;
  // Unplugs at random moments (the line hangs up) and is plugged in again
  // on a new pseudo-terminal replugAfterMs later; 0: never.
  int unplugEveryMinMs = 0;
  int unplugEveryMaxMs = 0;
  int replugAfterMs = 2000;
  // A stable path: a symbolic link kept pointing at the current
  // pseudo-terminal, so that a port saved in the program stays valid.
  std::string linkPath;
  // A login: this command answers "Password:" and takes the next line as
  // the password: OK when it is loginPassword, else ERROR. The line is
  // echoed (while echo is on) only with loginEcho, as some modules do.
  std::string loginCommand;
  std::string loginPassword;
  bool loginEcho = false;
  // The prompt's bytes as sent; empty: the line "Password:" in the
  // module's line ends. Modules differ: "Password: \r\n", "Password:\n".
  std::string loginPrompt;

 private:
  friend class ModemSim;
  std::map<std::string, Reply> m_exact;
  std::map<std::string, Reply> m_folded;  // upper-case keys
  std::map<std::string, Handler> m_handlers;  // upper-case prefixes
};

class ModemSim {
 public:
  explicit ModemSim(Scenario scenario = Scenario::Default());
  ~ModemSim();
  ModemSim(const ModemSim&) = delete;
  ModemSim& operator=(const ModemSim&) = delete;

  // Opens the pseudo-terminal and starts answering.
  bool Start(std::string* error = nullptr);
  void Stop();
  // The current line; after Replug a new one. Read it from the test's
  // thread (the module's own thread may replug with unplug-every).
  std::string SlavePath() const {
    std::lock_guard<std::mutex> lk(m_mu);
    return m_slavePath;
  }
  std::string LinkPath() const {
    std::lock_guard<std::mutex> lk(m_mu);
    return m_linkPath;
  }

  // Scripting; safe from any thread while running.
  void SetAnswer(const std::string& command, Reply reply);
  void SetAnswer(const std::string& command, std::string_view text);
  void Handle(const std::string& prefix, Handler handler);
  void SetDelay(int ms);
  void SetChunking(int size, int gapMs);
  // A silent module: neither echo nor answers until cleared.
  void SetSilent(bool silent);
  // Takes nothing from the line while held: what the program writes waits
  // in the pseudo-terminal and then in the program's own queue, as with a
  // module that takes the bytes slower than they are written.
  void HoldInput(bool hold);
  void UpdateState(const std::function<void(SimState&)>& edit);
  SimState State() const;

  // Unsolicited bytes, sent as they are ("\r\nRING\r\n"), behind what is
  // already scheduled.
  void Inject(std::string bytes);
  // One unsolicited line in the current result form.
  void InjectLine(const std::string& line);
  // Unsolicited bytes at a steady rate: a slice every sliceMs, the first at
  // once, behind what is already scheduled (a module streaming a trace).
  // WaitSent tells when all went out.
  void Stream(std::string bytes, size_t bytesPerSecond, int sliceMs = 10);
  // Closes the module's side: the port sees a hang-up.
  void CloseLine();
  // Plugged in again: a new pseudo-terminal (SlavePath changes, the link
  // path follows it), nothing of the old line's output kept.
  bool Replug(std::string* error = nullptr);
  bool LineUp() const;
  // Keeps a symbolic link at path pointing at the current pseudo-terminal.
  bool SetLinkPath(const std::string& path, std::string* error = nullptr);
  // Reboots now: the state the scenario started with, silence for the
  // scenario's rebootSilenceMs, then the banner line.
  void Reboot();
  bool Rebooting() const;
  // Unsolicited lines on or off (a test holds the module quiet to compare).
  void SetUnsolicited(bool on);

  // Every byte written to the current line since it was plugged in, in
  // order, less the first SentForgotten() bytes a long test let go with
  // ForgetSent(upTo) (both count from the plug-in); SentSize() counts them
  // all. Plug() counts the lines (0 the first).
  std::string Sent() const;
  size_t SentSize() const;
  size_t SentForgotten() const;
  void ForgetSent(size_t upTo);
  int Plug() const;
  // What the misbehaviour did so far.
  struct Counts {
    int unsolicited = 0;
    int splits = 0;
    int reboots = 0;
    int unplugs = 0;
    int replugs = 0;
  };
  Counts Misbehaviour() const;

  // Everything received so far, and the command lines (without CR).
  std::string Received() const;
  std::vector<std::string> Commands() const;
  void ClearReceived();
  // Waits (bounded) until the received bytes contain text.
  bool WaitForReceived(std::string_view text, int timeoutMs) const;
  // Waits (bounded) until everything scheduled has been written.
  bool WaitSent(int timeoutMs) const;

 private:
  struct Out {
    uint64_t due;
    std::string bytes;
  };
  void Run();
  bool OpenLine(std::string* error);
  void CloseLineLocked();
  bool PointLinkLocked(std::string* error);
  void RebootLocked(uint64_t now);
  void Misbehave(uint64_t now);
  uint64_t NextMisbehaviour() const;
  int RandomMs(int lo, int hi);
  void OnBytes(const char* data, size_t n);
  void OnLine(const std::string& line);
  void Schedule(const Reply& reply, bool withResult);
  void Queue(std::string bytes, int delayMs, int chunk, int gap);
  std::string FormatResult(const std::string& result) const;
  std::string FormatLines(const std::vector<std::string>& lines) const;
  Reply Answer(const std::string& line);
  void FinishData(bool cancelled);
  void WakeLocked();
  void FlushOut();
  Session MakeSession();
  void RunTimers();

  Scenario m_scenario;
  mutable std::mutex m_mu;
  mutable std::condition_variable m_cv;  // received bytes, sent bytes
  std::thread m_thread;
  int m_master = -1;
  int m_slaveKeep = -1;  // keeps the line up while no client has it open
  int m_wake = -1;
  bool m_stop = false;
  bool m_silent = false;
  bool m_inputHeld = false;
  std::string m_slavePath;

  std::string m_received;
  std::vector<std::string> m_commands;
  std::string m_line;
  bool m_inData = false;
  Reply m_dataReply;
  std::string m_data;
  std::multimap<uint64_t, std::string> m_out;
  std::multimap<uint64_t, std::function<void(Session&)>> m_timers;
  size_t m_outOff = 0;  // bytes of the first entry already written
  uint64_t m_lastDue = 0;

  SimState m_initialState;  // what a reboot goes back to
  std::mt19937_64 m_rng;
  bool m_unsolicitedOn = true;
  uint64_t m_nextUnsolicited = 0;
  uint64_t m_nextReboot = 0;
  uint64_t m_nextUnplug = 0;
  uint64_t m_replugAt = 0;     // a random unplug plugs in again then
  uint64_t m_silentUntil = 0;  // rebooting until then
  bool m_awaitPassword = false;
  std::string m_password;
  std::string m_linkPath;
  std::string m_sent;
  size_t m_sentForgotten = 0;
  int m_plug = 0;
  Counts m_counts;
};

}  // namespace modemsim

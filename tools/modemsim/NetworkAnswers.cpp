/*
 * Answers the module's cell, operator-table and network-mode commands from SimState. The usable
 * access technologies are worked out afresh on each query: what the coverage offers, cut down to
 * what the network mode allows, gives the serving technology, and that picks the shape of the cell
 * report. Nothing is cached, so a mode set with AT+WS46 shows in the next AT#MONI. The value
 * AT#WS46 sets is only stored and read back here. AddNetworkAnswers registers the handlers; the
 * lookups outside the unnamed namespace serve other sources too.
 */
#include "NetworkAnswers.h"

#include <algorithm>

#include "AtArgs.h"

namespace modemsim {

namespace {

// "0" to "max" as a number, else -1.
int Number(const std::string& s, int max) {
  // At most three digits keeps v at 999 or less, so it cannot overflow. Leading zeros pass: "028"
  // gives 28.
  if (s.empty() || s.size() > 3) return -1;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v <= max ? v : -1;
}

// The access technologies a network mode allows.
std::vector<int> ModeActs(int ws46) {
  switch (ws46) {
    case 12: return {0};
    case 22: return {2};
    case 25: return {0, 2, 7};
    case 28: return {7};
    case 29: return {0, 2};
    case 30: return {0, 7};
    case 31: return {2, 7};
    // An unknown mode allows nothing, which ends as "searching" in ServingAct.
    default: return {};
  }
}

// Listed from the oldest access to the best; UsableActs keeps this order and ServingAct takes the
// last. Any rat other than "2G" or "3G" counts as 4G.
std::vector<int> CoverageActs(const std::string& rat) {
  if (rat == "2G") return {0};
  if (rat == "3G") return {0, 2};
  return {0, 2, 7};
}

// The cells around, per access. Power values as the module writes them.
std::string Serving(const SimState& st) {
  const std::string name = ServingOperator(st).longName;
  switch (ServingAct(st)) {
    case 0: return "#MONI: " + name + " BSIC:52 RxQual:0 LAC:1A2B Id:3C4D ARFCN:48 PWR:-68dbm TA:0";
    case 2:
      return "#MONI: " + name +
             " PSC:123 RSCP:-75 LAC:1A2B Id:3C4D5E EcIo:-3.5 UARFCN:10737 PWR:-72dbm DRX:64 SCR:1968";
    case 7:
      return "#MONI: " + name + " RSRP:-95 RSRQ:-8 TAC:1A2B Id:01C3D4E5 EARFCN:6300 PWR:-67dbm DRX:128";
    default: return "#MONI: ";  // searching
  }
}

// The layout depends on the access: 2G gives a table with a heading and the serving cell marked S,
// 3G the serving line followed by neighbours, and 4G or no access the single serving line.
std::vector<std::string> AllCells(const SimState& st) {
  switch (ServingAct(st)) {
    case 0:
      return {"#MONI: Cell  BSIC  LAC  CellId  ARFCN    Power  C1  C2  TA  RxQual  PLMN",
              "#MONI:  S     52  1A2B    3C4D     48   -68dbm  37  37   0       0  " + ServingOperator(st).longName,
              "#MONI: N1     17  1A2B    3C4E     52   -80dbm  25  25",
              "#MONI: N2     33  1A2C    3C50    119   -87dbm  18  18",
              "#MONI: N3     41  1A2C    3C51    660   -95dbm  10  10"};
    case 2:
      return {Serving(st), "#MONI: PSC:200 RSCP:-90 EcIo:-10.0 UARFCN:10737 SCR:3200",
              "#MONI: PSC:311 RSCP:-97 EcIo:-14.5 UARFCN:10762 SCR:4976"};
    default: return {Serving(st)};
  }
}

// The module's operator-name table.
const char* const kCopn[] = {
    "+COPN: \"20201\",\"Aster GR\"",
    "+COPN: \"21401\",\"Vela Movil\"",
    "+COPN: \"22201\",\"Lumina Mobile\"",
    "+COPN: \"22210\",\"Corvane\"",
    "+COPN: \"22230\",\"Vela, Lab (Test)\"",
    "+COPN: \"22288\",\"Iskra Net\"",
    "+COPN: \"23415\",\"Brightline UK\"",
    "+COPN: \"26201\",\"Nordwelle\"",
};

// +WS46 and #WS46: ?, =?, =<value>.
Handler Mode(const char* name, int SimState::*member, const char* range, std::vector<int> values) {
  const std::string prefix = std::string("AT") + name;
  // The handler outlives this call, so it captures by value; name and range stay bare pointers and
  // must be string literals.
  return [name, member, range, values, prefix](Session& s, const std::string& line) -> std::optional<Reply> {
    auto rest = Rest(line, prefix.size());
    if (!rest) return std::nullopt;
    if (*rest == "?") return Reply::Ok({std::string(name) + ": " + std::to_string(s.state.*member)});
    if (*rest == "=?") return Reply::Ok({std::string(name) + ": " + range});
    if (rest->empty() || (*rest)[0] != '=') return s.CmeError(50);
    // Malformed input becomes -1, which is in neither list of values, so one check refuses both
    // "=x" and an unlisted mode such as "=26".
    const int v = Number(rest->substr(1), 99);
    if (std::find(values.begin(), values.end(), v) == values.end()) return s.CmeError(50);
    s.state.*member = v;
    return Reply::Ok();
  };
}

}  // namespace

const std::vector<SimOperator>& Operators() {
  // Built once and never changed, so references and pointers into it stay valid after the lookups
  // return.
  static const std::vector<SimOperator> kOperators = {
      {"Lumina Mobile", "Lumina", "22201", false},
      {"Corvane", "Corvane", "22210", false},
      {"Iskra Net", "ISKRA", "22288", true},
  };
  return kOperators;
}

// Format 0 compares the long name, 1 the short one, any other the numeric code. The match is
// exact, letter case included; nullptr when no operator has that name.
const SimOperator* FindOperator(int format, const std::string& name) {
  for (const SimOperator& op : Operators()) {
    const std::string& key = format == 0 ? op.longName : format == 1 ? op.shortName : op.numeric;
    if (key == name) return &op;
  }
  return nullptr;
}

// With rat "3G" and ws46 31, {0, 2} against {2, 7} leaves {2}; with "2G" and 28 nothing is left.
std::vector<int> UsableActs(const SimState& st) {
  std::vector<int> out;
  for (int act : CoverageActs(st.rat)) {
    const std::vector<int> allowed = ModeActs(st.ws46);
    if (std::find(allowed.begin(), allowed.end(), act) != allowed.end()) out.push_back(act);
  }
  return out;
}

int ServingAct(const SimState& st) {
  const std::vector<int> acts = UsableActs(st);
  if (acts.empty()) return -1;
  // A manual choice holds only while it is usable: with AcT 0 selected on 4G, mode 25 serves 0,
  // but mode 28 falls back to 7.
  if (st.copsMode == 1 && std::find(acts.begin(), acts.end(), st.selectedAct) != acts.end())
    return st.selectedAct;
  return acts.back();  // the best
}

const SimOperator& ServingOperator(const SimState& st) {
  for (const SimOperator& op : Operators())
    if (op.numeric == st.operatorNumeric) return op;
  // An unknown numeric code falls back to the home network, so the operator list must never be
  // empty.
  return Operators().front();
}

void AddNetworkAnswers(Scenario& s) {
  s.Handle("AT#MONI", [](Session& ss, const std::string& line) -> std::optional<Reply> {
    auto rest = Rest(line, 7);
    if (!rest) return std::nullopt;
    // Only 7 lists all cells; 1 to 6 are accepted and read back but report the serving cell as 0
    // does.
    if (rest->empty()) return Reply::Ok(ss.state.moni == 7 ? AllCells(ss.state) : std::vector{Serving(ss.state)});
    if (*rest == "?") return Reply::Ok({"#MONI: " + std::to_string(ss.state.moni)});
    if (*rest == "=?") return Reply::Ok({"#MONI: (0-7)"});
    // rest is not empty here, so its first character can be read; a bare "=" or "=8" gives -1 and
    // is refused.
    const int n = (*rest)[0] == '=' ? Number(rest->substr(1), 7) : -1;
    if (n < 0) return ss.CmeError(50);
    ss.state.moni = n;
    return Reply::Ok();
  });

  s.Handle("AT+COPN", [](Session& ss, const std::string& line) -> std::optional<Reply> {
    auto rest = Rest(line, 7);
    if (!rest) return std::nullopt;
    if (*rest == "=?") return Reply::Ok();
    if (!rest->empty()) return ss.CmeError(50);
    // The entries are whole information lines. One name holds a comma inside its quotes, so a
    // reader cannot simply split at commas.
    return Reply::Ok(std::vector<std::string>(std::begin(kCopn), std::end(kCopn)));
  });

  s.Handle("AT+WS46", Mode("+WS46", &SimState::ws46, "(12,22,25,28,29,30,31)", {12, 22, 25, 28, 29, 30, 31}));
  s.Handle("AT#WS46", Mode("#WS46", &SimState::iotTech, "(0-2)", {0, 1, 2}));
}

}  // namespace modemsim

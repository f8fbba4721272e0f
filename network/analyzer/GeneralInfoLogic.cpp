#include "GeneralInfoLogic.h"

#include "AnswerText.h"
#include "Exchange.h"

namespace analyzer {

using namespace general;

int g_cregStat = 0;
uint8_t g_ws46Kind = 0;
std::array<int, 7> g_ws46ModeIndex = {-1, -1, -1, -1, -1, -1, -1};
std::array<int, 3> g_ws46IotIndex = {-1, -1, -1};

void ResetAnalyzerGlobals() {
  g_cregStat = 0;
  g_ws46Kind = 0;
  g_ws46ModeIndex.fill(-1);
  g_ws46IotIndex.fill(-1);
}

namespace {

// The operator-name table may be long and the line slow: the wait ends when
// no byte has come for this long.
constexpr uint32_t kCopnQuietMs = 4000;
constexpr uint32_t kCopnMaxMs = 120000;
// A scan's list is one line; its final OK follows at once.
constexpr uint32_t kScanQuietMs = 2000;
constexpr uint32_t kScanMaxMs = 30000;

// The values of `all` that the module's list holds, into the combo in that
// order; rowOf[i] becomes the combo row of all[i], -1 when not offered.
template <size_t N>
void FillOffered(IPageView& view, int combo, const std::optional<ValueSet>& offered, const std::array<int, N>& all,
                 std::array<int, N>& rowOf, const char* (*text)(int)) {
  view.ComboClear(combo);
  rowOf.fill(-1);
  if (!offered) return;
  int row = 0;
  for (size_t i = 0; i < N; ++i) {
    if (!offered->Contains(all[i])) continue;
    view.ComboAdd(combo, text(all[i]));
    rowOf[i] = row++;
  }
}

// The +COPN table, read to its final OK; nullopt when it did not come whole.
std::optional<std::string> ReadCopn(IAtLink& link) {
  link.RxFlush();
  link.Write("AT+COPN\r");
  if (link.WaitFor("+COPN: ", 5000) < 0) return std::nullopt;
  bool complete = false;
  std::string read = ReadToFinalResult(link, kCopnQuietMs, kCopnMaxMs, &complete);
  link.RxFlush();
  if (!complete || !CopnComplete(read)) return std::nullopt;
  return read;
}

}  // namespace

CGeneralInfoLogic::CGeneralInfoLogic(ISession& session, IPageView& view, CellsRefresh refreshCells)
    : m_session(session), m_view(view), m_refreshCells(std::move(refreshCells)) {}

void CGeneralInfoLogic::Init() {
  m_view.ListSetColumns(kListOperators,
                        {{"Availability", 60}, {"Operator", 150}, {"MCCMNC", 60}, {"AcTech", 50}});
  m_bSelectionChanged = false;
  m_nSelectedOperator = -1;
  m_view.SetEnabled(kBtnSelectOperator, false);
  m_view.SetEnabled(kBtnAutomaticSel, false);
}

void CGeneralInfoLogic::RefreshGeneralInfo(IAtLink& link, bool lockHeld) {
  IEchoSink* echo = m_session.Terminal();
  const SessionIdentity id = m_session.Identity();
  RadioState radio = m_session.Radio();

  // Start values: what stays when the module does not answer.
  radio.operatorName = kNoOperator;
  radio.technology = kNone;
  radio.accessTech = kNone;
  radio.accessTechValue = -1;  // never the technology of an earlier answer
  radio.cregStatValue = 4;
  radio.networkName = kNone;
  m_view.SetText(kValRegistration, kNone);
  for (int label : {kLblImsi, kLblSwRelease, kLblImei, kLblIccid, kLblSimOperator, kLblMccMnc,
                    kLblSelectionMode, kLblRegistration, kLblNetworkName, kLblTechnology})
    m_view.SetEnabled(label, false);
  m_view.SetText(kValNetworkName, "");
  m_view.SetText(kValSelectionMode, "");
  m_view.SetText(kValTechnology, "");

  {
    Stretch stretch(m_session, lockHeld);

    // Registration.
    if (std::optional<std::string> read = Exchange(link, echo, {"AT+CREG?\r", "+CREG:", 5000, 100});
        read && !read->empty()) {
      const CregAnswer a = ParseCregAnswer(*read);
      if (a.understood) {
        radio.cregStat = a.statText;
        radio.cregStatValue = a.stat;
        m_view.SetText(kValRegistration, RegistrationLookFor(a.stat).text);
      } else {
        radio.cregStatValue = 100;  // echo off, an error: another form
      }
      g_cregStat = radio.cregStatValue;
      m_view.SetEnabled(kLblRegistration, true);
    }

    // The SIM's operator in the module's operator-name table, read once.
    if (!id.mccMnc.empty()) {
      if (radio.copnCache.empty())
        if (std::optional<std::string> table = ReadCopn(link)) radio.copnCache = std::move(*table);
      if (!radio.copnCache.empty())
        radio.networkName = CopnLookup(radio.copnCache, id.mccMnc).value_or(kNone);
    }

    // Identity rows.
    auto row = [this](int label, int value, const std::string& text) {
      m_view.SetEnabled(label, !text.empty());
      m_view.SetText(value, text.empty() ? std::string(kNone) : " " + text);
    };
    row(kLblImei, kValImei, id.imei);
    row(kLblImsi, kValImsi, id.imsi);
    row(kLblMccMnc, kValMccMnc, id.mccMnc);
    row(kLblSimOperator, kValSimOperator, radio.networkName);
    row(kLblIccid, kValIccid, id.iccid);
    row(kLblSwRelease, kValSwRelease, id.fwRelease);

    // Operator, selection mode and access technology.
    if (std::optional<std::string> read =
            Exchange(link, echo, {"AT+COPS?\r", "\r\n+COPS: ", 2000, 100, true, true});
        read && !read->empty()) {
      const CopsAnswer a = ParseCopsAnswer(*read);
      if (a.understood) {
        m_bAutomaticSelection = !a.manual;
        m_view.SetEnabled(kBtnAutomaticSel, a.manual);
        if (a.hasOperator) {
          radio.operatorName = a.operatorName;
          // Without an AcT field the module is of the GSM-only kind.
          std::optional<AccessTechRow> tech = a.hasAct ? (a.act ? AccessTechFor(*a.act) : std::nullopt)
                                                       : AccessTechFor(0);
          if (tech) {
            radio.technology = tech->technology;
            radio.accessTech = tech->name;
            radio.accessTechValue = a.hasAct ? *a.act : 0;
          }
        }
      }
    }
  }
  m_session.SetRadio(radio);

  if (!lockHeld) ReadModeLists(link, echo);
  ReadCurrentModes(link, echo, lockHeld);

  m_view.SetEnabled(kBtnSelectMode, false);
  m_view.SetEnabled(kBtnSelectIotTech, false);
  m_view.SetEnabled(kLblNetworkName, true);
  m_view.SetText(kValNetworkName, " " + radio.operatorName);
  m_view.SetEnabled(kLblSelectionMode, true);
  m_view.SetText(kValSelectionMode, m_bAutomaticSelection ? " Automatic Selection" : " Manual Selection");
  m_view.SetEnabled(kLblTechnology, true);
  m_view.SetText(kValTechnology, " " + radio.technology);
}

void CGeneralInfoLogic::ReadModeLists(IAtLink& link, IEchoSink* echo) {
  Stretch stretch(m_session, false);
  std::optional<std::string> iot = Exchange(link, echo, {"AT#WS46=?\r", "\r\n#WS46: ", 2000, 100});
  g_ws46Kind = iot ? 1 : 0;
  m_view.SetEnabled(kComboIotTech, iot.has_value());
  m_view.SetEnabled(kLblIotTech, iot.has_value());
  // A list filled anew has no pick until the module reports its current value.
  if (iot && !iot->empty()) {
    FillOffered(m_view, kComboIotTech, ParseWs46List(*iot, "AT#WS46=?\r", "#WS46:"), kIotTechs, g_ws46IotIndex,
                IotTechText);
    m_nCurrentIotPos = -1;
  }
  // Some modules send the list bare: "AT+WS46=?\r\r\n(12,22,25)".
  std::optional<std::string> modes =
      Exchange(link, echo, {"AT+WS46=?\r", "\r\n+WS46: ", 2000, 100, true, false, "AT+WS46=?\r\r\n("});
  if (modes && !modes->empty()) {
    FillOffered(m_view, kComboNetworkMode, ParseWs46List(*modes, "AT+WS46=?\r", "+WS46:"), kNetworkModes,
                g_ws46ModeIndex, NetworkModeText);
    m_nCurrentModePos = -1;
  }
}

void CGeneralInfoLogic::ReadCurrentModes(IAtLink& link, IEchoSink* echo, bool lockHeld) {
  Stretch stretch(m_session, lockHeld);
  // The position a value has in its combo; -1 when the list does not hold it.
  auto position = [](const auto& values, const auto& index, int value) {
    for (size_t i = 0; i < values.size(); ++i)
      if (values[i] == value) return index[i];
    return -1;
  };
  if (g_ws46Kind == 1) {
    if (std::optional<std::string> read =
            Exchange(link, echo, {"AT#WS46?\r", "\r\n#WS46: ", 2000, 100, true, false, "AT#WS46?\r\r\n"});
        read && !read->empty()) {
      if (std::optional<int> v = ParseWs46Current(*read, "AT#WS46?\r", "#WS46:")) {
        m_nCurrentIotPos = position(kIotTechs, g_ws46IotIndex, *v);
        m_view.ComboSelect(kComboIotTech, m_nCurrentIotPos);
      }
    }
  }
  // The bare form ("AT+WS46?\r\r\n12") has only the echo's line end to wait for.
  if (std::optional<std::string> read =
          Exchange(link, echo, {"AT+WS46?\r", "\r\n+WS46: ", 2000, 100, true, false, "AT+WS46?\r\r\n"});
      read && !read->empty()) {
    if (std::optional<int> v = ParseWs46Current(*read, "AT+WS46?\r", "+WS46:")) {
      m_nCurrentModePos = position(kNetworkModes, g_ws46ModeIndex, *v);
      m_view.ComboSelect(kComboNetworkMode, m_nCurrentModePos);
    }
  }
}

bool CGeneralInfoLogic::RefreshWithRetry(IAtLink& link) {
  RefreshGeneralInfo(link, false);
  if (m_refreshCells(link, false)) return false;
  RefreshGeneralInfo(link, false);
  m_refreshCells(link, false);
  return true;
}

void CGeneralInfoLogic::RefreshAfterChange(IAtLink& link) {
  RefreshGeneralInfo(link, true);
  if (m_refreshCells(link, false)) return;
  RefreshGeneralInfo(link, false);
  m_refreshCells(link, false);
}

void CGeneralInfoLogic::OnRefresh(IAtLink& link) {
  for (int id : {kBtnRefresh, kBtnOperatorList, kComboNetworkMode}) m_view.SetEnabled(id, false);
  for (auto [label, value] : {std::pair{kLblImei, kValImei}, std::pair{kLblImsi, kValImsi},
                              std::pair{kLblIccid, kValIccid}, std::pair{kLblSwRelease, kValSwRelease}}) {
    m_view.SetEnabled(label, false);
    m_view.SetText(value, "");
  }
  RefreshWithRetry(link);
  for (int id : {kBtnRefresh, kBtnOperatorList, kComboNetworkMode}) m_view.SetEnabled(id, true);
}

void CGeneralInfoLogic::ClearOperatorRows() {
  // The rows go; m_operators stays, so that an index always names the entry
  // its row was filled from.
  m_view.ListClearRows(kListOperators);
  m_nSelectedOperator = -1;
  m_view.SetEnabled(kBtnSelectOperator, false);
}

void CGeneralInfoLogic::SetOperatorRows() {
  m_view.ListClearRows(kListOperators);
  m_nSelectedOperator = -1;
  for (const OperatorEntry& e : m_operators)
    m_view.ListAddRow(kListOperators, {AvailabilityText(e.availability), OperatorColumnText(e), e.numeric,
                                       OperatorAccessTechText(e.accessTech)});
}

void CGeneralInfoLogic::OnOperatorList(IAtLink& link) {
  for (int id : {kBtnSelectMode, kBtnSelectIotTech, kBtnRefresh, kComboNetworkMode, kBtnSelectOperator})
    m_view.SetEnabled(id, false);
  {
    Stretch stretch(m_session, false);
    link.RxFlush();
    link.Write("AT+COPS=?\r");
    // The wait text holds the module's echo of the command.
    if (link.WaitFor("AT+COPS=?\r\r\n+COPS: ", OperatorListTimeoutMs(m_session.Identity().model)) < 0) {
      link.SleepMs(100);
      ReadAll(link);  // dropped unseen; the list keeps its rows
    } else {
      link.SleepMs(100);
      if (link.RxAvailable() > 0) {
        bool complete = false;
        const std::string read = ReadToFinalResult(link, kScanQuietMs, kScanMaxMs, &complete);
        Echo(m_session.Terminal(), read);
        link.RxFlush();
        RadioState radio = m_session.Radio();
        OperatorList list = ParseOperatorList(read, radio.accessTechValue);
        m_operators = std::move(list.entries);
        SetOperatorRows();
        radio.operatorList = list.line;
        m_session.SetRadio(radio);
      }
    }
  }
  for (int id : {kComboNetworkMode, kBtnRefresh}) m_view.SetEnabled(id, true);
  m_view.SetEnabled(kBtnSelectMode, ModeToSelect(false));
  m_view.SetEnabled(kBtnSelectIotTech, ModeToSelect(true));
}

void CGeneralInfoLogic::OnItemSelected(int item) {
  m_nSelectedOperator = item;
  m_bSelectionChanged = true;
  const bool ok = item >= 0 && item < static_cast<int>(m_operators.size()) && CanSelect(m_operators[item]);
  m_view.SetEnabled(kBtnSelectOperator, ok);
}

void CGeneralInfoLogic::OnNothingSelected() {
  m_nSelectedOperator = -1;
  m_view.SetEnabled(kBtnSelectOperator, false);
}

void CGeneralInfoLogic::OnListClick() {
  if (m_bSelectionChanged) {
    m_bSelectionChanged = false;
    return;
  }
  // A click that selected no row: on empty space, or on the row already selected.
  m_nSelectedOperator = -1;
  m_view.SetEnabled(kBtnSelectOperator, false);
}

bool CGeneralInfoLogic::DoubleClickSelects() { return m_view.IsEnabled(kBtnSelectOperator); }

void CGeneralInfoLogic::OnSelectOperator(IAtLink& link) {
  if (m_nSelectedOperator < 0 || m_nSelectedOperator >= static_cast<int>(m_operators.size())) {
    m_view.SetEnabled(kBtnSelectOperator, false);
    return;
  }
  const OperatorEntry entry = m_operators[m_nSelectedOperator];
  const std::optional<std::string> command = SelectOperatorCommand(entry);
  if (!command) {
    // A quote or a control character would end the command or add another.
    m_session.Notify("The operator \"" + entry.longName +
                     "\" cannot be selected by its name: the name holds a quote or a control "
                     "character.");
    return;
  }
  Stretch stretch(m_session, false);
  link.RxFlush();
  link.Write(*command);
  const bool ok = link.WaitFor("\r\nOK", 8000) >= 0;  // an ERROR runs the wait out
  link.SleepMs(100);
  ReadAll(link);  // dropped unseen
  if (!ok) return;
  link.RxFlush();
  ClearOperatorRows();
  link.SleepMs(15000);  // the module registers with the new operator
  RefreshAfterChange(link);
}

void CGeneralInfoLogic::OnAutomaticSel(IAtLink& link) {
  Stretch stretch(m_session, false);
  link.RxFlush();
  link.Write("AT+COPS=0\r");
  if (link.WaitFor("\r\nOK", 2000) < 0) return;
  link.RxFlush();
  ClearOperatorRows();
  link.SleepMs(15000);
  RefreshAfterChange(link);
}

std::string CGeneralInfoLogic::ModeCommand(bool iot) {
  const int selection = m_view.ComboSelection(iot ? kComboIotTech : kComboNetworkMode);
  if (selection < 0) return {};
  if (iot) {
    for (size_t i = 0; i < kIotTechs.size(); ++i)
      if (g_ws46IotIndex[i] == selection) return "AT#WS46=" + std::to_string(kIotTechs[i]) + "\r";
  } else {
    for (size_t i = 0; i < kNetworkModes.size(); ++i)
      if (g_ws46ModeIndex[i] == selection) return "AT+WS46=" + std::to_string(kNetworkModes[i]) + "\r";
  }
  return {};
}

bool CGeneralInfoLogic::ModeToSelect(bool iot) {
  // A module that refuses the list's query, or a refresh that could not read
  // it, leaves the list empty (the IoT list also off): there is nothing the
  // button could send.
  return (!iot || m_view.IsEnabled(kComboIotTech)) && !ModeCommand(iot).empty();
}

void CGeneralInfoLogic::RunModeCommand(IAtLink& link, bool iot) {
  const int combo = iot ? kComboIotTech : kComboNetworkMode;
  const int button = iot ? kBtnSelectIotTech : kBtnSelectMode;
  // Nothing to select: nothing is sent, nothing changes.
  if (!ModeToSelect(iot)) {
    m_view.SetEnabled(button, false);
    return;
  }
  const std::string command = ModeCommand(iot);
  m_view.SetEnabled(button, false);
  m_view.SetEnabled(kBtnRefresh, false);
  m_view.SetEnabled(combo, false);
  if (iot) m_view.SetEnabled(kLblIotTech, false);
  bool sent = false;
  {
    Stretch stretch(m_session, false);
    link.RxFlush();
    sent = link.Write(command) >= 0;  // a lost port takes nothing
    if (sent && link.WaitFor("\r\nOK", 2000) >= 0) {
      Echo(m_session.Terminal(), ReadAll(link));
      link.RxFlush();
      link.SleepMs(5000);  // the module changes its radio
      RefreshAfterChange(link);
    }
  }
  m_view.SetEnabled(combo, true);
  if (iot) m_view.SetEnabled(kLblIotTech, true);
  m_view.SetEnabled(kBtnRefresh, true);
  // Whether or not the module took it: the operators listed may have changed
  // with the network mode. The IoT technology keeps the list the user asked
  // for; a command that never left changed nothing.
  if (!iot && sent) ClearOperatorRows();
}

void CGeneralInfoLogic::OnSelectMode(IAtLink& link) { RunModeCommand(link, false); }

void CGeneralInfoLogic::OnSelectIotTech(IAtLink& link) { RunModeCommand(link, true); }

void CGeneralInfoLogic::OnNetworkModeChanged() {
  m_view.SetEnabled(kBtnSelectMode,
                    ModeToSelect(false) && m_view.ComboSelection(kComboNetworkMode) != m_nCurrentModePos);
}

void CGeneralInfoLogic::OnIotTechChanged() {
  m_view.SetEnabled(kBtnSelectIotTech,
                    ModeToSelect(true) && m_view.ComboSelection(kComboIotTech) != m_nCurrentIotPos);
}

}  // namespace analyzer

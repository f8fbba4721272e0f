/*
 * Refreshes the cells page in two rounds of AT commands, each in its own locked stretch. The first
 * reads the serving cell, stores it in the session and shows title, line and band labels; the
 * second runs for technology classes 1 and 2 and hands its answer to TakeTable, which fills the
 * list. Both rounds work on one local copy of the radio state, written back after each.
 */
#include "CellsLogic.h"

#include "AnswerText.h"
#include "BandTable.h"
#include "Exchange.h"

namespace analyzer {

using namespace cells;

bool CCellsLogic::RefreshCells(IAtLink& link, bool lockHeld) {
  IEchoSink* echo = m_session.Terminal();
  m_view.SetText(kServingLine, "");
  const SessionIdentity id = m_session.Identity();
  RadioState radio = m_session.Radio();

  {
    Stretch stretch(m_session, lockHeld);
    link.SleepMs(100);
    // AT#MONI answers according to the mode set before it, so it is sent only once mode 0 is
    // confirmed.
    if (Exchange(link, echo, {"AT#MONI=0\r", "\r\nOK", 2000, 100})) {
      link.SleepMs(100);
      // A time-out keeps the serving-cell text of the last refresh.
      std::optional<std::string> read =
          Exchange(link, echo, {"AT#MONI\r", "\r\n#MONI: ", 2000, 100, true, true});
      if (read && !read->empty()) radio.servingCell = ServingCellText(*read);
    }
  }
  // Stored before the table is read, so the 4G return below loses nothing.
  m_session.SetRadio(radio);

  m_view.SetText(kTitle, CellsTitle(radio.accessTech, radio.technology));
  const std::string line = ServingCellLine(radio.servingCell);
  m_view.SetText(kServingLine, line);
  m_view.ListSetColumns(kList, {});
  const BandLabels bands = BandLabelsFor(line, id.band);
  m_view.SetText(kLblGsmBand, bands.gsm.text);
  m_view.SetEnabled(kLblGsmBand, bands.gsm.enabled);
  m_view.SetText(kLblUmtsBand, bands.umts.text);
  m_view.SetEnabled(kLblUmtsBand, bands.umts.enabled);
  const int technologyClass = TechnologyClass(radio.technology);
  m_view.ListSetColumns(kList, CellColumns(technologyClass, id.model));
  if (technologyClass > 2) return true;  // no table for 4G

  bool understood = true;
  {
    Stretch stretch(m_session, lockHeld);
    link.SleepMs(100);
    if (Exchange(link, echo, {"AT#MONI=7\r", "\r\nOK", 2000, 250})) {
      link.SleepMs(100);
      std::optional<std::string> read =
          Exchange(link, echo, {"AT#MONI\r", "\r\n#MONI: ", 2000, 250, true, true});
      if (read && !read->empty()) understood = TakeTable(*read, technologyClass, id.model, radio);
      // The module reports the serving cell alone again.
      link.SleepMs(100);
      Exchange(link, echo, {"AT#MONI=0\r", "\r\nOK", 2000, 100});
    }
  }
  // Also runs when the table exchange failed; the copy then still holds the serving text stored
  // above.
  m_session.SetRadio(radio);
  return understood;
}

bool CCellsLogic::TakeTable(const std::string& read, int technologyClass, const std::string& model,
                            RadioState& radio) {
  const std::string text = CellTableText(read, technologyClass, IsNamedModel(model));
  // A later refresh whose serving query fails shows this text.
  radio.servingCell = TableTextAsServingCell(text);
  // One character counts as empty, because the named models keep a blank at the end: " " has size
  // 1 and gives no rows.
  if (text.size() <= 1) {
    radio.servingCell = kNone;
    return true;
  }
  bool understood;
  m_view.ListClearRows(kList);
  if (technologyClass == 1) {
    // Without the header line the vector comes back empty, so the cleared list stays empty and
    // false reaches the caller.
    understood = ParseGsmTable(text, IsNamedModel(model), m_gsmRows);
    for (const GsmCellInfo& c : m_gsmRows) m_view.ListAddRow(kList, CellRow(c));
  } else {
    understood = ParseUmtsTable(text, m_umtsRows);
    for (const UmtsCellInfo& c : m_umtsRows) {
      std::vector<std::string> row = CellRow(c);
      if (model.find("WX446") != std::string::npos) row.emplace_back();  // "URA" stays empty
      m_view.ListAddRow(kList, row);
    }
  }
  return understood;
}

}  // namespace analyzer

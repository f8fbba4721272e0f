#pragma once
// The Cells Information page's answers as pure functions: the serving-cell
// report of "AT#MONI" and the cell table that "AT#MONI" gives after
// "AT#MONI=7", in their 2G and 3G forms.

#include <string>
#include <string_view>
#include <vector>

namespace analyzer {

// 1 for "2G", 2 for "3G", 3 for "4G", 4 for anything else.
int TechnologyClass(std::string_view technology);

// The five models whose cell table ends its last 2G row differently.
bool IsNamedModel(std::string_view model);

// The serving-cell text of the read of "AT#MONI\r": the report after
// "#MONI:", from the blank that follows the colon; "- - -" for an empty
// report and for an answer in another form.
std::string ServingCellText(std::string_view read);

// "Serving Cell: <text>" with every "dbm" as "dBm": the page's line, and the
// input of the band labels.
std::string ServingCellLine(std::string_view servingCell);
std::string CellsTitle(std::string_view accessTech, std::string_view technology);

// The cell table's text in the read of "AT#MONI\r" (after "AT#MONI=7"): from
// the first "#MONI:" up to the blank line that ends the answer; empty when
// there is none. The five named models keep one blank at its end. For 2G
// (technologyClass 1) the leading "#MONI: " and a quote around the table are
// taken off.
std::string CellTableText(std::string_view read, int technologyClass, bool namedModel);

// What a later refresh whose serving query fails shows of the table's text:
// the text, or "- - -" when it is empty or a result code in the table's
// place ("#MONI: +CME ERROR: 10").
std::string TableTextAsServingCell(std::string_view tableText);

struct GsmCellInfo {
  std::string cell, bsic, lac, cellId, arfcn, power, c1, c2, ta, rxQual, plmn;
  bool operator==(const GsmCellInfo&) const = default;
};
struct UmtsCellInfo {
  std::string netName, psc, rscp, lac, id, ecIo, uarfcn, pwr, drx, scr;
  bool operator==(const UmtsCellInfo&) const = default;
};

// The 2G table: a header line "Cell  BSIC  LAC ...", then one "#MONI: " row a
// line, the serving cell first (with TA, RxQual and PLMN), then the
// neighbours. False when the header is missing: rows is then empty.
bool ParseGsmTable(std::string_view text, bool namedModel, std::vector<GsmCellInfo>& rows);
// The 3G table: the serving row "#MONI: <name> PSC:.. RSCP:.. LAC:.. Id:..
// EcIo:.. UARFCN:.. PWR:.. DRX:.. SCR:..", then neighbour rows "#MONI: PSC:..
// RSCP:.. EcIo:.. UARFCN:.. SCR:..". False when the text lacks the serving
// row's marks.
bool ParseUmtsTable(std::string_view text, std::vector<UmtsCellInfo>& rows);

struct Column {
  std::string title;
  int width;
};
// The table's columns by technology class; the 3G table gets "URA" on WX446.
std::vector<Column> CellColumns(int technologyClass, std::string_view model);
std::vector<std::string> CellRow(const GsmCellInfo& c);
std::vector<std::string> CellRow(const UmtsCellInfo& c);

}  // namespace analyzer

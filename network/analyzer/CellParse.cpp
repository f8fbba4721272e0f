#include "CellParse.h"

#include "AnswerText.h"
#include "IdentParse.h"

namespace analyzer {

namespace {

constexpr std::string_view kMoni = "#MONI: ";
constexpr std::string_view kMoniCommand = "AT#MONI\r";

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// The line at pos (up to its CR LF or the end of text); pos moves past it.
std::string_view NextLine(std::string_view text, size_t& pos) {
  size_t end = text.find("\r\n", pos);
  std::string_view line = text.substr(pos, end == std::string_view::npos ? end : end - pos);
  pos = end == std::string_view::npos ? text.size() : end + 2;
  return line;
}

struct Token {
  std::string_view text;
  size_t start;
};

// The fields of a row, separated by runs of blanks.
std::vector<Token> Tokens(std::string_view s) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    if (i >= s.size()) break;
    size_t start = i;
    while (i < s.size() && s[i] != ' ') ++i;
    out.push_back({s.substr(start, i - start), start});
  }
  return out;
}

// The value from cursor up to the next sep; cursor moves past sep. False
// when sep is missing.
bool ValueUpTo(std::string_view s, size_t& cursor, std::string_view sep, std::string& out) {
  size_t p = s.find(sep, cursor);
  if (p == std::string_view::npos) return false;
  out = std::string(TrimBlanks(s.substr(cursor, p - cursor)));
  cursor = p + sep.size();
  return true;
}

}  // namespace

int TechnologyClass(std::string_view technology) {
  std::string_view t = technology.substr(0, 2);
  if (t == "2G") return 1;
  if (t == "3G") return 2;
  if (t == "4G") return 3;
  return 4;
}

bool IsNamedModel(std::string_view model) {
  for (std::string_view m : {"WX446", "KP227", "RZ338", "RZ337", "DQ705"})
    if (model.find(m) != std::string_view::npos) return true;
  return false;
}

std::string ServingCellText(std::string_view read) {
  // "AT#MONI\r" and the answer's CR LF: the report follows.
  std::optional<std::string_view> line = AnswerLine(read, kMoniCommand, "#MONI:");
  if (!line) return kNone;
  std::string_view text = line->substr(6);  // from the blank after the colon
  if (text.empty()) return kNone;           // "#MONI:" alone
  // "#MONI: +CME ERROR: 10": a module that cannot report the cell.
  if (!TrimBlanks(text).empty() && ident::IsNoValue(text)) return kNone;
  return std::string(text);
}

std::string ServingCellLine(std::string_view servingCell) { return "Serving Cell: " + FixDbm(servingCell); }

std::string CellsTitle(std::string_view accessTech, std::string_view technology) {
  return "Access Technology Selected: " + std::string(accessTech) + "    ( " + std::string(technology) + " )";
}

std::string CellTableText(std::string_view read, int technologyClass, bool namedModel) {
  std::optional<std::string_view> line = AnswerLine(read, kMoniCommand, "#MONI:");
  if (!line) return {};
  std::string_view text = read.substr(static_cast<size_t>(line->data() - read.data()));
  size_t blank = text.find("\r\n\r\n");
  if (blank == std::string_view::npos) return {};
  std::string out(text.substr(0, blank));
  if (namedModel) out += ' ';
  if (technologyClass == 1 && StartsWith(out, "#MONI:")) {
    out.erase(0, std::min<size_t>(7, out.size()));
    if (!out.empty() && out[0] == '"') {
      out.erase(0, 1);
      size_t q = out.find('"');
      if (q != std::string::npos) out.erase(q);
    }
  }
  return out;
}

std::string TableTextAsServingCell(std::string_view tableText) {
  std::string_view body = tableText;
  if (StartsWith(body, "#MONI:")) body.remove_prefix(6);
  // "#MONI: +CME ERROR: 10" in place of the table: no report of the cell.
  if (TrimBlanks(body).empty() || ident::IsNoValue(body)) return kNone;
  return std::string(tableText);
}

bool ParseGsmTable(std::string_view text, bool namedModel, std::vector<GsmCellInfo>& rows) {
  rows.clear();
  if (!StartsWith(text, "Cell  BSIC  LAC")) return false;
  size_t pos = 0;
  NextLine(text, pos);  // the header
  bool first = true;
  while (pos < text.size()) {
    std::string_view line = NextLine(text, pos);
    if (!StartsWith(line, kMoni)) break;
    std::string_view body = line.substr(kMoni.size());
    std::vector<Token> t = Tokens(body);
    if (t.size() < 8) break;  // a row cut short ends the table
    GsmCellInfo c;
    c.cell = t[0].text;
    c.bsic = t[1].text;
    c.lac = t[2].text;
    c.cellId = t[3].text;
    c.arfcn = t[4].text;
    c.power = FixDbm(t[5].text);
    c.c1 = t[6].text;
    if (first) {
      // The serving cell: C2, TA, RxQual, then the PLMN, which may hold blanks.
      c.c2 = t[7].text;
      if (t.size() > 8) c.ta = t[8].text;
      if (t.size() > 9) {
        c.rxQual = t[9].text;
        c.plmn = TrimBlanks(body.substr(t[9].start + t[9].text.size()));
      }
      rows.push_back(std::move(c));
      first = false;
      continue;
    }
    if (namedModel) {
      // These models end a neighbour row with its C2.
      c.c2 = TrimBlanks(body.substr(t[7].start));
      rows.push_back(std::move(c));
      continue;
    }
    c.c2 = t[7].text;
    rows.push_back(std::move(c));
    if (t.size() > 8) break;  // more after C2 is no neighbour row of this form
  }
  return true;
}

bool ParseUmtsTable(std::string_view text, std::vector<UmtsCellInfo>& rows) {
  rows.clear();
  for (std::string_view mark : {"#MONI:", "PSC:", "RSCP:", "LAC:"})
    if (text.find(mark) == std::string_view::npos) return false;
  size_t pos = 0;
  bool first = true;
  while (pos < text.size()) {
    std::string_view line = NextLine(text, pos);
    if (!StartsWith(line, kMoni)) break;
    std::string_view body = line.substr(kMoni.size());
    UmtsCellInfo c;
    size_t cur = 0;
    bool ok;
    if (first) {
      ok = ValueUpTo(body, cur, " PSC:", c.netName) && ValueUpTo(body, cur, " RSCP:", c.psc) &&
           ValueUpTo(body, cur, " LAC:", c.rscp) && ValueUpTo(body, cur, " Id:", c.lac) &&
           ValueUpTo(body, cur, " EcIo:", c.id) && ValueUpTo(body, cur, " UARFCN:", c.ecIo) &&
           ValueUpTo(body, cur, " PWR:", c.uarfcn) && ValueUpTo(body, cur, " DRX:", c.pwr) &&
           ValueUpTo(body, cur, " SCR:", c.drx);
      c.pwr = FixDbm(c.pwr);
    } else {
      size_t psc = body.find("PSC:");
      ok = psc != std::string_view::npos;
      if (ok) {
        cur = psc + 4;
        ok = ValueUpTo(body, cur, " RSCP:", c.psc) && ValueUpTo(body, cur, " EcIo:", c.rscp) &&
             ValueUpTo(body, cur, " UARFCN:", c.ecIo) && ValueUpTo(body, cur, " SCR:", c.uarfcn);
      }
    }
    if (!ok) break;  // a row without its marks ends the table
    c.scr = TrimBlanks(body.substr(cur));
    rows.push_back(std::move(c));
    first = false;
  }
  return true;
}

std::vector<Column> CellColumns(int technologyClass, std::string_view model) {
  if (technologyClass == 1)
    return {{"Cell", 60}, {"BSIC", 70}, {"LAC", 65}, {"CellId", 50}, {"ARFCN", 50}, {"Power", 65},
            {"C1", 40},   {"C2", 40},   {"TA", 50},  {"RxQual", 50}, {"PLMN", 100}};
  if (technologyClass == 2) {
    std::vector<Column> c = {{"NetName", 75}, {"PSC", 65}, {"RSCP", 60},   {"LAC", 45},
                             {"Id", 65},      {"EcIo", 45}, {"UARFCN", 65}, {"PWR", 65},
                             {"DRX", 45},     {"SCR", 45}};
    if (model.find("WX446") != std::string_view::npos) c.push_back({"URA", 100});
    return c;
  }
  std::vector<Column> c;
  for (int w : {60, 70, 65, 50, 50, 50, 50, 50}) c.push_back({kNone, w});
  return c;
}

std::vector<std::string> CellRow(const GsmCellInfo& c) {
  return {c.cell, c.bsic, c.lac, c.cellId, c.arfcn, c.power, c.c1, c.c2, c.ta, c.rxQual, c.plmn};
}

std::vector<std::string> CellRow(const UmtsCellInfo& c) {
  return {c.netName, c.psc, c.rscp, c.lac, c.id, c.ecIo, c.uarfcn, c.pwr, c.drx, c.scr};
}

}  // namespace analyzer

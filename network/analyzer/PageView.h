#pragma once
// What the analyzer's page logic does to its controls, by control id. The
// page widgets implement it; tests record it.

#include <string>
#include <vector>

#include "CellParse.h"

namespace analyzer {

// Controls of the General Information page.
namespace general {
enum Id {
  kBtnOperatorList = 1051,
  kBtnRefresh = 1131,
  kComboNetworkMode = 1189,
  kLblImsi = 1310,
  kValImsi = 1311,
  kLblSimOperator = 1312,
  kValSimOperator = 1313,
  kLblSwRelease = 1314,
  kValSwRelease = 1315,
  kLblImei = 1316,
  kValImei = 1317,
  kLblIccid = 1318,
  kValIccid = 1319,
  kLblNetworkName = 1320,
  kValNetworkName = 1321,
  kLblMccMnc = 1322,
  kValMccMnc = 1323,
  kLblTechnology = 1324,
  kValTechnology = 1325,
  kLblNetworkMode = 1328,
  kLblIotTech = 1329,
  kListOperators = 1331,
  kBtnSelectOperator = 1332,
  kBtnAutomaticSel = 1334,
  kValSelectionMode = 1335,
  kLblSelectionMode = 1341,
  kLblRegistration = 1342,
  kLamp = 1343,
  kValRegistration = 1344,
  kComboIotTech = 1348,
  kBtnSelectMode = 1357,
  kBtnSelectIotTech = 1359,
};
}  // namespace general

// Controls of the Cells Information page.
namespace cells {
enum Id {
  kTitle = 1325,
  kList = 1337,
  kGroup = 1338,
  kLblGsmBand = 1339,
  kLblUmtsBand = 1340,
  kServingLine = 1345,
  kBtnRefreshTable = 1358,
};
}  // namespace cells

class IPageView {
 public:
  virtual ~IPageView() = default;
  virtual void SetText(int id, const std::string& text) = 0;
  virtual void SetEnabled(int id, bool on) = 0;
  virtual bool IsEnabled(int id) = 0;
  virtual void ComboClear(int id) = 0;
  // Adds an item; the selection stays as it was (none in an empty combo).
  virtual void ComboAdd(int id, const std::string& text) = 0;
  // -1 clears the selection.
  virtual void ComboSelect(int id, int pos) = 0;
  virtual int ComboSelection(int id) = 0;
  // Replaces the columns; the rows go with them.
  virtual void ListSetColumns(int id, const std::vector<Column>& columns) = 0;
  virtual void ListClearRows(int id) = 0;
  virtual void ListAddRow(int id, const std::vector<std::string>& cells) = 0;
};

}  // namespace analyzer

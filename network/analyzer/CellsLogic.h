#pragma once
// The Cells Information page without its widgets: RefreshCells reads the
// serving cell ("AT#MONI=0", "AT#MONI") and, for 2G and 3G, the cell table
// ("AT#MONI=7", "AT#MONI", "AT#MONI=0"), and shows title, band labels,
// serving-cell line and table through the page's view.

#include <vector>

#include "AtLink.h"
#include "CellParse.h"
#include "PageView.h"
#include "Session.h"

namespace analyzer {

class CCellsLogic {
 public:
  CCellsLogic(ISession& session, IPageView& view) : m_session(session), m_view(view) {}

  // lockHeld: the caller holds a locked stretch already. False when the
  // 2G or 3G table had an unexpected form (callers then retry once);
  // time-outs, empty answers and 4G give true.
  bool RefreshCells(IAtLink& link, bool lockHeld);

  const std::vector<GsmCellInfo>& GsmRows() const { return m_gsmRows; }
  const std::vector<UmtsCellInfo>& UmtsRows() const { return m_umtsRows; }

 private:
  // The table answer: rows into the list; false for an unexpected form.
  bool TakeTable(const std::string& read, int technologyClass, const std::string& model,
                 RadioState& radio);

  ISession& m_session;
  IPageView& m_view;
  std::vector<GsmCellInfo> m_gsmRows;
  std::vector<UmtsCellInfo> m_umtsRows;
};

}  // namespace analyzer

/*
 * Lays the page out for the picture's fixed size and stretches it when the tab gives it more
 * width. The constructor binds each control to its id, and resizeEvent finds the same controls by
 * those ids and repeats the same vertical arithmetic, so a change of row position must be made in
 * both. The button hands its refresh to the analyzer window, which supplies the link to the logic.
 */
#include "NetworkAnalyzerCelssInformation.h"

#include <QGroupBox>
#include <QPushButton>
#include <QTableWidget>

#include "BandTable.h"
#include "TransparentControls.h"
#include "ZarelNetworkAnalyzer.h"

using namespace analyzer::cells;

CNetworkAnalyzerCelssInformation::CNetworkAnalyzerCelssInformation(CZarelNetworkAnalyzer& analyzer,
                                                                   ISession& session, QWidget* parent)
    : CAnalyzerPage(parent), m_analyzer(analyzer), m_logic(session, *this) {
  setObjectName(QStringLiteral("CNetworkAnalyzerCelssInformation"));
  const int W = kPictureWidth, H = kPictureHeight, u = (H - 80) / 16;

  auto* group = Bind(kGroup, new QGroupBox(this));
  group->setGeometry(10, 5, W - 140, 4 * u + 30);
  auto label = [&](int id, const QString& text, QRect place) {
    auto* l = Bind(id, new CTransparentCStatic(text, this));
    l->setFont(PageFont());
    l->setGeometry(place);
    return l;
  };
  label(kTitle, QString(), {20, 20, W - 180, u});
  // The band rows start greyed with their reset texts.
  label(kLblGsmBand, analyzer::kGsmBandReset, {20, u + 20, W - 180, u})->setEnabled(false);
  label(kLblUmtsBand, analyzer::kUmtsBandReset, {20, 2 * u + 20, W - 180, u})->setEnabled(false);
  label(kServingLine, QString(), {20, 3 * u + 20, W - 180, u + 10});

  MakeList(kList, {10, 4 * u + 45, W - 140, (H - 80) / 2});
  // 10 + (W - 140) is the table's right edge; taking off the button's 110 aligns the two.
  m_btnRefreshTable = MakeButton(kBtnRefreshTable, QStringLiteral("Refresh Table"),
                                 {W - 140 + 10 - 110, 4 * u + 45 + (H - 80) / 2 + 10, 110, 23});
  connect(m_btnRefreshTable, &QPushButton::clicked, this,
          &CNetworkAnalyzerCelssInformation::OnBnClickedRefreshTable);
}

void CNetworkAnalyzerCelssInformation::resizeEvent(QResizeEvent* event) {
  CAnalyzerPage::resizeEvent(event);
  // The frame, the texts and the table fill a page wider than the picture's.
  const int H = kPictureHeight, u = (H - 80) / 16;
  // Never narrower than the constructor's layout: a small page keeps W - 140.
  const int w = std::max(kPictureWidth - 140, width() - 26);
  Control(kGroup)->setGeometry(10, 5, w, 4 * u + 30);
  for (int id : {kTitle, kLblGsmBand, kLblUmtsBand}) {
    QWidget* l = Control(id);
    l->setGeometry(20, l->y(), w - 40, u);
  }
  Control(kServingLine)->setGeometry(20, 3 * u + 20, w - 40, u + 10);
  Control(kList)->setGeometry(10, 4 * u + 45, w, (H - 80) / 2);
  m_btnRefreshTable->move(10 + w - m_btnRefreshTable->width(), m_btnRefreshTable->y());
}

void CNetworkAnalyzerCelssInformation::OnBnClickedRefreshTable() {
  m_btnRefreshTable->setEnabled(false);
  // RunAction handles events while it waits, so the button stays disabled until it returns. If
  // another action is running, nothing is refreshed.
  m_analyzer.RunAction([this](IAtLink& link) { m_logic.RefreshCells(link, false); });
  m_btnRefreshTable->setEnabled(true);
}

/*
 * Builds the General Information page from Qt widgets and passes the user's clicks, picks and row
 * selections to CGeneralInfoLogic, which answers through the page as its view. Button actions go
 * through Run, which gets a link from the analyzer and then recolours the registration status;
 * list and combo events reach the logic directly, without a link. Widgets are bound to ids and
 * fetched again by id, so they have to be bound before layout or connecting. The lamp and the
 * registration text both take their colour from the global g_cregStat, so they need a repaint
 * after it changes.
 */
#include "NW_AN_GeneralInfo.h"

#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include "TransparentControls.h"
#include "ZarelNetworkAnalyzer.h"

using namespace analyzer::general;

namespace {

QColor ToColor(analyzer::Rgb c) { return QColor(c.r, c.g, c.b); }

// The registration lamp: a square filled with the colour of the stat.
class CRegistrationLamp : public QWidget {
 public:
  explicit CRegistrationLamp(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(Qt::black);
    // The stat is looked up at paint time and not stored here, so a new stat shows only once the
    // lamp is repainted.
    p.setBrush(ToColor(analyzer::RegistrationLookFor(analyzer::g_cregStat).lamp));
    // A one-pixel outline reaches one pixel past the rectangle's width and height, so a 20 by 20
    // lamp draws a 19 by 19 rectangle to keep its right and bottom edges visible.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
};

// A value static: dark blue text on white.
QLabel* ValueLabel(QWidget* parent) {
  auto* l = new CPlainLabel(parent);
  // Without this a child label leaves its background unpainted, and the white Window colour below
  // would not show.
  l->setAutoFillBackground(true);
  QPalette p = l->palette();
  p.setColor(QPalette::Window, Qt::white);
  p.setColor(QPalette::WindowText, QColor(0, 0, 128));
  l->setPalette(p);
  return l;
}

}  // namespace

CNW_AN_GeneralInfo::CNW_AN_GeneralInfo(CZarelNetworkAnalyzer& analyzer, ISession& session,
                                       CellsRefresh refreshCells, QWidget* parent)
    : CAnalyzerPage(parent), m_analyzer(analyzer), m_logic(session, *this, std::move(refreshCells)) {
  setObjectName(QStringLiteral("CNW_AN_GeneralInfo"));
  auto label = [&](int id, const QString& text, QRect place) {
    auto* l = Bind(id, new CTransparentCStatic(text, this));
    l->setFont(PageFont());
    l->setGeometry(place);
    return l;
  };
  struct Row {
    int y, label, value;
    const char* caption;
  };
  const Row rows[] = {
      {20, kLblSimOperator, kValSimOperator, "SIM Operator"}, {50, kLblImsi, kValImsi, "IMSI"},
      {80, kLblSwRelease, kValSwRelease, "Software Release"}, {110, kLblImei, kValImei, "IMEI"},
      {140, kLblIccid, kValIccid, "ICCID"},                   {170, kLblMccMnc, kValMccMnc, "MCCMNC"},
      {200, kLblTechnology, kValTechnology, "Current Technology"},
      {230, kLblNetworkName, kValNetworkName, "Network Name"},
      {260, kLblSelectionMode, kValSelectionMode, "Selection Mode"},
  };
  for (const Row& r : rows) {
    label(r.label, QString::fromLatin1(r.caption), {20, r.y, 115, 20});
    Bind(r.value, ValueLabel(this))->setGeometry(135, r.y, 144, 20);
  }
  MakeButton(kBtnAutomaticSel, QStringLiteral("Automatic Sel."), {135, 290, 110, 23});
  label(kLblRegistration, QStringLiteral("Registration Status"), {20, 323, 115, 20});
  m_lamp = Bind(kLamp, new CRegistrationLamp(this));
  m_lamp->setGeometry(135, 323, 20, 20);
  m_registration = Bind(kValRegistration, ValueLabel(this));
  m_registration->setGeometry(165, 323, 288, 20);
  m_registration->setFont(PageFont());

  // The right column; LayOutRightColumn places it by the page's width.
  m_list = MakeList(kListOperators, {});
  MakeButton(kBtnOperatorList, QStringLiteral("Operator List"), {299, 230, 110, 23});
  MakeButton(kBtnSelectOperator, QStringLiteral("Select Operator"), {419, 230, 110, 23});
  label(kLblNetworkMode, QStringLiteral("Network Mode"), {299, 263, 95, 23});
  label(kLblIotTech, QStringLiteral("IoT Technology"), {299, 290, 95, 23});
  auto* mode = Bind(kComboNetworkMode, new QComboBox(this));
  auto* iot = Bind(kComboIotTech, new QComboBox(this));
  // No place yet: the combos and these three buttons depend on the page's width and get their
  // geometry from LayOutRightColumn.
  MakeButton(kBtnSelectMode, QStringLiteral("Select Mode"), {});
  MakeButton(kBtnSelectIotTech, QStringLiteral("Select IoT Tech"), {});
  MakeButton(kBtnRefresh, QStringLiteral("Refresh"), {});
  // The longest mode is shown whole.
  QComboBox probe;
  // The probe is never shown; it only measures a combo holding this text. A hint of 180 gives a
  // width of 184, while one of 150 gives the minimum of 164.
  probe.addItem(QString::fromLatin1(analyzer::NetworkModeText(25)));
  m_comboWidth = std::max(164, probe.sizeHint().width() + 4);
  LayOutRightColumn();

  // The cast is unchecked, so pass only ids that were bound to a push button.
  auto button = [this](int id) { return static_cast<QPushButton*>(Control(id)); };
  connect(button(kBtnRefresh), &QPushButton::clicked, this, &CNW_AN_GeneralInfo::OnBnClickedRefresh);
  connect(button(kBtnOperatorList), &QPushButton::clicked, this, &CNW_AN_GeneralInfo::OnBnClickedOperatorList);
  connect(button(kBtnSelectOperator), &QPushButton::clicked, this,
          &CNW_AN_GeneralInfo::OnBnClickedSelectOperator);
  connect(button(kBtnAutomaticSel), &QPushButton::clicked, this, &CNW_AN_GeneralInfo::OnBnClickedAutomaticSel);
  connect(button(kBtnSelectMode), &QPushButton::clicked, this, &CNW_AN_GeneralInfo::OnBnClickedSelectMode);
  connect(button(kBtnSelectIotTech), &QPushButton::clicked, this,
          &CNW_AN_GeneralInfo::OnBnClickedSelectIotTech);
  // Only the user's picks: a refresh that selects the current mode is none.
  connect(mode, &QComboBox::activated, this, [this] { m_logic.OnNetworkModeChanged(); });
  connect(iot, &QComboBox::activated, this, [this] { m_logic.OnIotTechChanged(); });
  // The signal carries only the newly selected cells. Moving from row 2 to row 5 delivers row 5's
  // cells, whose first index gives the row. An empty set may just mean that the selection shrank,
  // so the model is asked before the logic is told that nothing is selected.
  connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& selected) {
            if (!selected.indexes().isEmpty())
              m_logic.OnItemSelected(selected.indexes().first().row());
            else if (!m_list->selectionModel()->hasSelection())
              m_logic.OnNothingSelected();  // no click may follow to say so
          });
  // Mouse events of a scrolling view arrive at its viewport, so a filter on the list itself would
  // miss them.
  m_list->viewport()->installEventFilter(this);

  // Last, because it sets up the list's columns and button states through this view, which needs
  // the widgets bound.
  m_logic.Init();
}

// Sees the list's mouse events before the list does. A row is selected on the press, so the click
// is reported on the release, when the selection has already changed. A double-click arrives as
// press, release, double-click, release, and only the first release counts as a click.
bool CNW_AN_GeneralInfo::eventFilter(QObject* watched, QEvent* event) {
  if (watched != m_list->viewport()) return CAnalyzerPage::eventFilter(watched, event);
  if (event->type() == QEvent::MouseButtonPress) {
    // A new press starts afresh, so a skip left over from a double-click whose release never came
    // cannot swallow this click.
    m_skipRelease = false;
    auto* e = static_cast<QMouseEvent*>(event);
    // A press on empty space leaves no row selected.
    if (!m_list->indexAt(e->position().toPoint()).isValid()) m_list->clearSelection();
  } else if (event->type() == QEvent::MouseButtonRelease) {
    if (m_skipRelease)
      m_skipRelease = false;
    else
      m_logic.OnListClick();
  } else if (event->type() == QEvent::MouseButtonDblClick) {
    m_skipRelease = true;
    // After the event: the selection runs long and refreshes the list.
    if (m_logic.DoubleClickSelects())
      QTimer::singleShot(0, this, &CNW_AN_GeneralInfo::OnBnClickedSelectOperator);
  }
  // The event goes on to the list, which still does its own selecting and focusing.
  return false;
}

// Left edge of the combos, their minimum width, a gap of 5, the button and a margin of 10;
// LayOutRightColumn uses the same gap and margin, so change them together.
int CNW_AN_GeneralInfo::NeededWidth() const { return kComboX + m_comboWidth + 5 + kButtonWidth + 10; }

// At exactly NeededWidth the combos get m_comboWidth. A page 100 pixels wider widens the list and
// combos by 100 and moves the buttons right by 100; a narrower one keeps the minimum layout, which
// then runs past the page's edge. Needs m_comboWidth set and the controls bound.
void CNW_AN_GeneralInfo::LayOutRightColumn() {
  // The operator list and the mode rows end at the same right edge.
  const int right = std::max(width(), NeededWidth()) - 10;
  m_list->setGeometry(299, 20, right - 299, 190);
  const int buttonX = right - kButtonWidth;
  Control(kComboNetworkMode)->setGeometry(kComboX, 263, buttonX - 5 - kComboX, 23);
  Control(kComboIotTech)->setGeometry(kComboX, 290, buttonX - 5 - kComboX, 23);
  Control(kBtnSelectMode)->setGeometry(buttonX, 263, kButtonWidth, 23);
  Control(kBtnSelectIotTech)->setGeometry(buttonX, 290, kButtonWidth, 23);
  Control(kBtnRefresh)->setGeometry(buttonX, 317, kButtonWidth, 23);
}

void CNW_AN_GeneralInfo::resizeEvent(QResizeEvent* event) {
  CAnalyzerPage::resizeEvent(event);
  LayOutRightColumn();
}

// Takes the logic's handler as a member pointer, so all six buttons share one path. The colours
// are renewed after RunAction returns, whichever handler ran, since any of them may have led to a
// new stat.
void CNW_AN_GeneralInfo::Run(void (analyzer::CGeneralInfoLogic::*handler)(IAtLink&)) {
  m_analyzer.RunAction([this, handler](IAtLink& link) { (m_logic.*handler)(link); });
  UpdateRegistrationColours();
}

// Text and lamp use different shades of one look: stat 1 gives dark green text (0, 128, 0) beside
// a bright green lamp (0, 255, 0). The text's colour is set here, while the lamp is only asked to
// repaint and reads the stat itself.
void CNW_AN_GeneralInfo::UpdateRegistrationColours() {
  QPalette p = m_registration->palette();
  p.setColor(QPalette::WindowText, ToColor(analyzer::RegistrationLookFor(analyzer::g_cregStat).textColour));
  m_registration->setPalette(p);
  m_lamp->update();
}

void CNW_AN_GeneralInfo::OnBnClickedRefresh() { Run(&analyzer::CGeneralInfoLogic::OnRefresh); }
void CNW_AN_GeneralInfo::OnBnClickedOperatorList() { Run(&analyzer::CGeneralInfoLogic::OnOperatorList); }
// Reached from the button and, through the timer, from a double-click in the list.
void CNW_AN_GeneralInfo::OnBnClickedSelectOperator() { Run(&analyzer::CGeneralInfoLogic::OnSelectOperator); }
void CNW_AN_GeneralInfo::OnBnClickedAutomaticSel() { Run(&analyzer::CGeneralInfoLogic::OnAutomaticSel); }
void CNW_AN_GeneralInfo::OnBnClickedSelectMode() { Run(&analyzer::CGeneralInfoLogic::OnSelectMode); }
void CNW_AN_GeneralInfo::OnBnClickedSelectIotTech() { Run(&analyzer::CGeneralInfoLogic::OnSelectIotTech); }

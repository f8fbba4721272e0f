/*
 * Shows and edits how consumption is counted and stored, beside a grid of rules against actions
 * that can give way to a notice. User input goes to m_form first, and ShowForm then sets the
 * radios, the period and the buttons from what the form holds, so the controls follow the form
 * rather than each other. Values read from the module take the same path through ShowEnaConsume.
 * The window supplies the module and receives the results of a read.
 */
#include "VeltraGeneralDlg.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStackedLayout>

#include "PlainText.h"
#include "TriStateCheckBox.h"
#include "VeltraDlg.h"

namespace {

QPushButton* MakeButton(const QString& text, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setAutoDefault(false);  // Enter in the period edit presses nothing
  return b;
}

}  // namespace

// No parent is passed on here; the window's tab widget takes the page over when it is added as a
// tab.
CVeltraGeneralDlg::CVeltraGeneralDlg(CVeltraDlg* owner) : m_owner(owner) {
  QFont bold = font();
  bold.setBold(true);
  setFont(bold);

  // Left: the counting state, the storing mode and period, the buttons.
  m_content = new QWidget(this);
  auto* stateBox = new QGroupBox(QStringLiteral("Enabling / Disabling"), m_content);
  m_radioDisable = new QRadioButton(QStringLiteral("Disable Consume"), stateBox);
  m_radioExceptLifeCounter = new QRadioButton(QStringLiteral("Disable Except Life Counter"), stateBox);
  m_radioEnable = new QRadioButton(QStringLiteral("Enable Consume"), stateBox);
  auto* stateLayout = new QVBoxLayout(stateBox);
  stateLayout->addWidget(m_radioDisable);
  stateLayout->addWidget(m_radioExceptLifeCounter);
  stateLayout->addWidget(m_radioEnable);

  auto* modeBox = new QGroupBox(QStringLiteral("Storing Mode"), m_content);
  m_radioStoreShutdown = new QRadioButton(QStringLiteral("Store at shutdown"), modeBox);
  m_radioStorePeriodic = new QRadioButton(QStringLiteral("Store at shutdown\nand periodically"), modeBox);
  auto* modeLayout = new QVBoxLayout(modeBox);
  modeLayout->addWidget(m_radioStoreShutdown);
  modeLayout->addWidget(m_radioStorePeriodic);

  auto* periodBox = new QGroupBox(QStringLiteral("Storing Period (0, 8-24)"), m_content);
  m_editPeriod = new QLineEdit(periodBox);
  // Keeps out everything but digits; the upper limit is applied in OnEnUpdateStoringPeriod,
  // through m_form.
  m_editPeriod->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_editPeriod));
  m_editPeriod->setMaximumWidth(m_editPeriod->fontMetrics().horizontalAdvance(QStringLiteral("0000000")));
  auto* periodLayout = new QHBoxLayout(periodBox);
  periodLayout->addWidget(m_editPeriod);
  periodLayout->addStretch(1);

  m_btnGetStatus = MakeButton(QStringLiteral("Get status"), m_content);
  m_btnOk = MakeButton(QStringLiteral("OK"), m_content);
  m_btnCancel = MakeButton(QStringLiteral("Cancel"), m_content);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_btnGetStatus);
  buttons->addWidget(m_btnOk);
  buttons->addWidget(m_btnCancel);

  auto* left = new QVBoxLayout(m_content);
  left->setContentsMargins(0, 0, 0, 0);
  left->addWidget(stateBox);
  left->addWidget(modeBox);
  left->addWidget(periodBox);
  left->addStretch(1);
  left->addLayout(buttons);

  // Right: the grid, rules down, actions across; or the notice.
  m_grid = new QWidget(this);
  // Row 0 and column 0 hold the headings, so rule 3 with action 2 sits at row 3, column 2 of the
  // layout but in m_cells[2][1].
  auto* grid = new QGridLayout(m_grid);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(8);
  for (int a = 1; a <= kConsumeActions; ++a) {
    auto* l = new QLabel(QStringLiteral("Action %1").arg(a), m_grid);
    l->setAlignment(Qt::AlignCenter);
    grid->addWidget(l, 0, a);
  }
  for (int r = 1; r <= kConsumeRules; ++r) {
    grid->addWidget(new QLabel(QStringLiteral("Rule %1").arg(r), m_grid), r, 0);
    for (int a = 1; a <= kConsumeActions; ++a) {
      auto* cell = new CTriStateCheckBox(QString(), m_grid);
      cell->setFocusPolicy(Qt::NoFocus);
      cell->setObjectName(QStringLiteral("cell_%1_%2").arg(r).arg(a));
      grid->addWidget(cell, r, a, Qt::AlignCenter);
      m_cells[r - 1][a - 1] = cell;
    }
  }
  grid->setRowStretch(kConsumeRules + 1, 1);

  m_notice = new CPlainLabel(this);
  QFont noticeFont(QStringLiteral("Arial"));
  noticeFont.setPixelSize(22);
  noticeFont.setBold(true);
  m_notice->setFont(noticeFont);
  m_notice->setAlignment(Qt::AlignCenter);
  m_notice->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  m_notice->setMargin(12);

  // The notice sits in the middle of the grid's place.
  auto* noticeHolder = new QWidget(this);
  auto* noticeLayout = new QGridLayout(noticeHolder);
  noticeLayout->addWidget(m_notice, 0, 0, Qt::AlignCenter);
  auto* rightHolder = new QWidget(this);
  m_gridOrNotice = new QStackedLayout(rightHolder);
  // The order matters: ShowNotice and NoticeShown take page 0 as the grid and page 1 as the
  // notice.
  m_gridOrNotice->addWidget(m_grid);
  m_gridOrNotice->addWidget(noticeHolder);

  auto* root = new QHBoxLayout(this);
  root->setContentsMargins(10, 10, 10, 10);
  root->setSpacing(16);
  root->addWidget(m_content);
  root->addWidget(rightHolder, 1);

  // Initial state: "Disable Consume", "Store at shutdown", the period edit
  // off, OK and Cancel off, the notice shown.
  m_radioDisable->setChecked(true);
  m_radioStoreShutdown->setChecked(true);
  ShowForm();
  ShowNotice(true);

  // clicked: the user's clicks only, as the radios' handlers want.
  connect(m_radioDisable, &QRadioButton::clicked, this, [this] { OnBnClickedDisableConsume(); });
  connect(m_radioExceptLifeCounter, &QRadioButton::clicked, this,
          [this] { OnBnClickedDisableExceptLifeCounter(); });
  connect(m_radioEnable, &QRadioButton::clicked, this, [this] { OnBnClickedEnableConsume(); });
  connect(m_radioStoreShutdown, &QRadioButton::clicked, this, [this] { OnBnClickedStoreAtShutdown(); });
  connect(m_radioStorePeriodic, &QRadioButton::clicked, this, [this] { OnBnClickedStorePeriodically(); });
  // Every change of the text, the program's too.
  connect(m_editPeriod, &QLineEdit::textChanged, this, [this] { OnEnUpdateStoringPeriod(); });
  connect(m_btnGetStatus, &QPushButton::clicked, this, [this] { OnBnClickedGetStatus(); });
  connect(m_btnOk, &QPushButton::clicked, this, [this] { OnBnClickedOk(); });
  connect(m_btnCancel, &QPushButton::clicked, this, [this] { OnBnClickedCancel(); });
}

// The window is passed as the view, so the values come back through its ShowEnaConsume, ShowRules,
// ShowActions and SetTcpAllowed, which spread them over the three pages.
void CVeltraGeneralDlg::ReadAllSettings() { m_owner->Module().ReadAllSettings(*m_owner); }

// Sets the controls from m_form alone. m_showing stays true meanwhile, because setText emits
// textChanged and OnEnUpdateStoringPeriod would otherwise take the program's text for the user's.
void CVeltraGeneralDlg::ShowForm() {
  m_showing = true;
  const EnaConsumeValues& v = m_form.Shown();
  // States 1 and 2 have their own radios; 0 and any other value show as Disable Consume.
  QRadioButton* state = v.state == 1 ? m_radioExceptLifeCounter : v.state == 2 ? m_radioEnable : m_radioDisable;
  state->setChecked(true);
  (v.mode == 1 ? m_radioStorePeriodic : m_radioStoreShutdown)->setChecked(true);
  // setText moves the cursor to the end and drops the undo history, so it is skipped when the text
  // already matches.
  if (m_editPeriod->text().toStdString() != v.periodText)
    m_editPeriod->setText(QString::fromStdString(v.periodText));
  m_editPeriod->setEnabled(m_form.PeriodEditEnabled());
  m_btnOk->setEnabled(m_form.OkCancelEnabled());
  m_btnCancel->setEnabled(m_form.OkCancelEnabled());
  m_showing = false;
}

void CVeltraGeneralDlg::ShowEnaConsume(const EnaConsumeValues& v) {
  m_form.Read(v);
  ShowForm();
}

// The click has already moved the radio; ShowForm follows because m_form also decides whether the
// period edit, OK and Cancel are enabled.
void CVeltraGeneralDlg::SelectState(int state) {
  m_form.SelectState(state);
  ShowForm();
}

void CVeltraGeneralDlg::SelectMode(int mode) {
  m_form.SelectMode(mode);
  ShowForm();
}

// Asks m_form which text may stand. With "2" accepted, typing 5 gives "25", the form answers "2",
// and setText puts that back.
void CVeltraGeneralDlg::OnEnUpdateStoringPeriod() {
  if (m_showing) return;
  const std::string text = m_editPeriod->text().toStdString();
  const std::string keep = m_form.PeriodTextChanged(text);
  if (keep != text) {
    // A value above 24: the last accepted text goes back, the cursor at its end.
    m_editPeriod->setText(QString::fromStdString(keep));
    // setText above has already run this handler once more with the restored text, and that call
    // updated the buttons.
    return;
  }
  m_btnOk->setEnabled(m_form.OkCancelEnabled());
  m_btnCancel->setEnabled(m_form.OkCancelEnabled());
}

// The form is told Applied only when the module took the command. ShowForm runs either way, so the
// controls match the form after a refusal too.
void CVeltraGeneralDlg::OnBnClickedOk() {
  if (m_owner->Module().WriteEnaConsume(m_form.SetCommand())) m_form.Applied();
  ShowForm();
}

void CVeltraGeneralDlg::OnBnClickedCancel() {
  m_form.Cancel();
  ShowForm();
}

void CVeltraGeneralDlg::ClearGrid() {
  for (auto& row : m_cells)
    for (CTriStateCheckBox* c : row) c->SetCellState(0);
}

void CVeltraGeneralDlg::ShowGrid(const ConsumeRules& rules) {
  const ConsumeGrid g = GridFromRules(rules);
  for (int r = 0; r < kConsumeRules; ++r)
    for (int a = 0; a < kConsumeActions; ++a) m_cells[r][a]->SetCellState(g[r][a]);
}

// Both arguments count from 1, unlike the array: ruleId runs from 1 to kConsumeRules and action
// from 1 to kConsumeActions, and the caller must keep to that.
int CVeltraGeneralDlg::CellState(int ruleId, int action) const {
  return m_cells[ruleId - 1][action - 1]->CellState();
}

void CVeltraGeneralDlg::SetNotice(const QString& text) { m_notice->setText(text); }

void CVeltraGeneralDlg::ShowNotice(bool shown) { m_gridOrNotice->setCurrentIndex(shown ? 1 : 0); }

bool CVeltraGeneralDlg::NoticeShown() const { return m_gridOrNotice->currentIndex() == 1; }

// The notice lies outside both widgets, so it is not greyed when the page is disabled. Get status
// is inside m_content and goes off with the rest.
void CVeltraGeneralDlg::SetContentEnabled(bool enabled) {
  m_content->setEnabled(enabled);
  m_grid->setEnabled(enabled);
}

#include "AnalyzerPage.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTableWidget>

#include "PlainText.h"

static void InitAnalyzerResources() { Q_INIT_RESOURCE(analyzer); }

namespace {

QString Latin1(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }

// Face colour of the pages' buttons.
const QColor kButtonFace(234, 242, 254);

}  // namespace

CAnalyzerPage::CAnalyzerPage(QWidget* parent) : QWidget(parent) {
  InitAnalyzerResources();
  // Arial, bold; fontconfig gives its metric twin where Arial is missing.
  m_pageFont = QFont(QStringLiteral("Arial"));
  m_pageFont.setPixelSize(12);
  m_pageFont.setBold(true);
  m_background = new QSvgRenderer(QStringLiteral(":/analyzer/page.svg"), this);
}

QWidget* CAnalyzerPage::Control(int id) const {
  auto it = m_controls.find(id);
  return it == m_controls.end() ? nullptr : it->second;
}

QPushButton* CAnalyzerPage::MakeButton(int id, const QString& text, QRect place) {
  auto* b = Bind(id, new QPushButton(text, this));
  b->setFont(m_pageFont);
  QPalette p = b->palette();
  p.setColor(QPalette::Button, kButtonFace);
  b->setPalette(p);
  b->setAutoDefault(false);
  b->setGeometry(place);
  return b;
}

QTableWidget* CAnalyzerPage::MakeList(int id, QRect place) {
  auto* t = Bind(id, new QTableWidget(this));
  t->setShowGrid(true);
  t->setSelectionBehavior(QAbstractItemView::SelectRows);
  t->setSelectionMode(QAbstractItemView::SingleSelection);
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->verticalHeader()->hide();
  t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 6);
  t->horizontalHeader()->setHighlightSections(false);
  t->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  t->setWordWrap(false);
  t->setGeometry(place);
  return t;
}

void CAnalyzerPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  m_background->render(&p, QRectF(-16, -35, kPictureWidth, kPictureHeight));
}

void CAnalyzerPage::SetText(int id, const std::string& text) {
  QWidget* w = Control(id);
  if (auto* label = qobject_cast<QLabel*>(w))
    SetFittedText(label, Latin1(text));
  else if (auto* button = qobject_cast<QAbstractButton*>(w))
    button->setText(Latin1(text));
}

void CAnalyzerPage::SetEnabled(int id, bool on) {
  if (QWidget* w = Control(id)) w->setEnabled(on);
}

bool CAnalyzerPage::IsEnabled(int id) {
  QWidget* w = Control(id);
  return w && w->isEnabledTo(this);
}

void CAnalyzerPage::ComboClear(int id) {
  if (auto* c = qobject_cast<QComboBox*>(Control(id))) c->clear();
}

void CAnalyzerPage::ComboAdd(int id, const std::string& text) {
  auto* c = qobject_cast<QComboBox*>(Control(id));
  if (!c) return;
  // A combo picks the first item it gets: a mode nobody picked and the
  // module never reported. The pick stays as it was.
  const int pick = c->currentIndex();
  c->addItem(Latin1(text));
  if (c->currentIndex() != pick) c->setCurrentIndex(pick);
}

void CAnalyzerPage::ComboSelect(int id, int pos) {
  auto* c = qobject_cast<QComboBox*>(Control(id));
  if (c) c->setCurrentIndex(pos >= 0 && pos < c->count() ? pos : -1);
}

int CAnalyzerPage::ComboSelection(int id) {
  auto* c = qobject_cast<QComboBox*>(Control(id));
  return c ? c->currentIndex() : -1;
}

void CAnalyzerPage::ListSetColumns(int id, const std::vector<analyzer::Column>& columns) {
  auto* t = qobject_cast<QTableWidget*>(Control(id));
  if (!t) return;
  t->clear();
  t->setRowCount(0);
  t->setColumnCount(static_cast<int>(columns.size()));
  QStringList titles;
  for (const analyzer::Column& c : columns) titles << Latin1(c.title);
  t->setHorizontalHeaderLabels(titles);
  for (size_t i = 0; i < columns.size(); ++i) {
    // A title wider than its column gets room: nothing is cut.
    const int need = t->horizontalHeader()->fontMetrics().horizontalAdvance(titles[static_cast<int>(i)]) + 14;
    t->setColumnWidth(static_cast<int>(i), std::max(columns[i].width, need));
  }
}

void CAnalyzerPage::ListClearRows(int id) {
  if (auto* t = qobject_cast<QTableWidget*>(Control(id))) t->setRowCount(0);
}

void CAnalyzerPage::ListAddRow(int id, const std::vector<std::string>& cells) {
  auto* t = qobject_cast<QTableWidget*>(Control(id));
  if (!t) return;
  const int row = t->rowCount();
  t->insertRow(row);
  for (size_t i = 0; i < cells.size() && static_cast<int>(i) < t->columnCount(); ++i) {
    auto* item = new QTableWidgetItem(Latin1(cells[i]));
    t->setItem(row, static_cast<int>(i), item);
    // A column narrower than a text gets room: nothing is cut (the list
    // scrolls sideways when it must).
    const int need = t->fontMetrics().horizontalAdvance(item->text()) + 14;
    if (t->columnWidth(static_cast<int>(i)) < need) t->setColumnWidth(static_cast<int>(i), need);
  }
}

void SetFittedText(QLabel* label, const QString& text) {
  // Module text, shown as it is (PlainText.h).
  label->setTextFormat(Qt::PlainText);
  QVariant base = label->property("baseFont");
  if (!base.isValid()) {
    base = label->font();
    label->setProperty("baseFont", base);
  }
  QFont font = base.value<QFont>();
  const int room = label->width() - 2 * label->margin() - 2;
  const qreal floor = (font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF()) * 0.7;
  auto size = [&] { return font.pixelSize() > 0 ? qreal(font.pixelSize()) : font.pointSizeF(); };
  auto shrink = [&] {
    if (font.pixelSize() > 0)
      font.setPixelSize(font.pixelSize() - 1);
    else
      font.setPointSizeF(font.pointSizeF() - 0.5);
  };
  const QString single = QString(text).replace(QLatin1String("\r\n"), QLatin1String(" "));
  while (QFontMetrics(font).horizontalAdvance(single) > room && size() > floor) shrink();
  label->setFont(font);
  const QFontMetrics fm(font);
  if (fm.horizontalAdvance(single) > room) {
    label->setText(fm.elidedText(single, Qt::ElideRight, room));
    label->setToolTip(PlainToolTip(text));
  } else {
    label->setText(single);
    label->setToolTip(QString());
  }
}

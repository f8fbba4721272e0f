#pragma once
// What both analyzer pages share: the page's controls by id behind the
// logic's view, the page font, the background picture drawn at (-16, -35),
// and texts that never get cut (drawn smaller, or shortened with the whole
// text in the tooltip).

#include <QFont>
#include <QWidget>

#include <map>

#include "PageView.h"

class QLabel;
class QPushButton;
class QSvgRenderer;
class QTableWidget;

class CAnalyzerPage : public QWidget, public analyzer::IPageView {
  Q_OBJECT
 public:
  explicit CAnalyzerPage(QWidget* parent = nullptr);

  void SetText(int id, const std::string& text) override;
  void SetEnabled(int id, bool on) override;
  bool IsEnabled(int id) override;
  void ComboClear(int id) override;
  void ComboAdd(int id, const std::string& text) override;
  void ComboSelect(int id, int pos) override;
  int ComboSelection(int id) override;
  void ListSetColumns(int id, const std::vector<analyzer::Column>& columns) override;
  void ListClearRows(int id) override;
  void ListAddRow(int id, const std::vector<std::string>& cells) override;

  // The control of an id (tests), null when the page has none.
  QWidget* Control(int id) const;

  // The background picture's size: the pages place their controls by it.
  static constexpr int kPictureWidth = 800;
  static constexpr int kPictureHeight = 400;

 protected:
  // Registers a control under its id (its object name is "c<id>" unless set).
  template <class W>
  W* Bind(int id, W* widget) {
    m_controls[id] = widget;
    if (widget->objectName().isEmpty()) widget->setObjectName(QStringLiteral("c%1").arg(id));
    return widget;
  }
  QFont PageFont() const { return m_pageFont; }
  QPushButton* MakeButton(int id, const QString& text, QRect place);
  QTableWidget* MakeList(int id, QRect place);
  void paintEvent(QPaintEvent* event) override;

 private:
  std::map<int, QWidget*> m_controls;
  QFont m_pageFont;
  QSvgRenderer* m_background = nullptr;
};

// Shows text in a fixed-size label: smaller when it does not fit, down to a
// floor, then shortened with the whole text in the tooltip.
void SetFittedText(QLabel* label, const QString& text);

#pragma once
// The terminal's status bar: panes with a text, an optional small icon and
// a tooltip each; a double-click on a pane is reported as the pane's
// indicator id.

#include <QFrame>
#include <QIcon>
#include <QString>
#include <vector>

class QLabel;
class QHBoxLayout;

class MMStatusBar : public QFrame {
  Q_OBJECT
 public:
  explicit MMStatusBar(QWidget* parent = nullptr);

  // ids: one indicator id per pane; tips and icons may be empty or hold one
  // entry per pane (empty entries mean none). False when ids is empty.
  bool SetIndicatorsEx(const std::vector<int>& ids, const std::vector<QString>& tips = {},
                       const std::vector<QIcon>& icons = {});
  int PaneCount() const { return static_cast<int>(m_panes.size()); }
  int PaneId(int pane) const;
  void SetPaneText(int pane, const QString& text);
  // The whole text, also when the pane shows it shortened.
  QString PaneText(int pane) const;
  // What the pane shows when its text does not fit (a path: the end). A
  // shortened text has the whole text as its tooltip.
  void SetPaneElide(int pane, Qt::TextElideMode mode);
  // The text as the pane shows it now.
  QString ShownPaneText(int pane) const;
  QString PaneTip(int pane) const;
  void SetPaneIcon(int pane, const QIcon& icon, const QString& iconName = {});
  // Name of the icon set last (for tests and tooltips).
  QString PaneIconName(int pane) const;
  void SetPaneTip(int pane, const QString& tip);
  void SetPaneWidth(int pane, int width);  // 0: stretch
  void SetBackground(const QColor& c);

 signals:
  void PaneCommand(int id);

 protected:
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  struct Pane {
    int id = 0;
    QLabel* icon = nullptr;
    QLabel* text = nullptr;
    QWidget* box = nullptr;
    QString iconName;
    QString fullText;
    QString tip;
    QString shownTip;  // the tooltip's text as it is (the pane's shows it escaped)
    Qt::TextElideMode elide = Qt::ElideNone;
  };
  void ShowText(Pane& p);
  std::vector<Pane> m_panes;
  QHBoxLayout* m_layout;
};

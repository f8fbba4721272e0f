#pragma once
// What the Rules and Actions pages share: a row of inner tabs over one
// framed editor, which shows the record of the tab pressed. Every press on a
// tab, the current one too, shows that tab's record as read; a tab reached
// without a press (the keyboard) shows its record too.

#include <QString>
#include <QWidget>

class QFrame;
class QTabBar;
class CVeltraDlg;

class CVeltraTabbedPage : public QWidget {
 public:
  // The first inner tab and its record.
  void Refresh();
  // The record of inner tab k into the editor.
  virtual void Select(int k) = 0;
  void SetContentEnabled(bool enabled);

  CVeltraDlg* Owner() const { return m_owner; }

  int m_nSelected = 0;
  QTabBar* m_tabBar = nullptr;

 protected:
  // Tabs "<caption> 1" to "<caption> <count>", all in view, over an empty
  // frame; the subclass makes its editor in EditorFrame() and hands it to
  // SetEditor.
  CVeltraTabbedPage(CVeltraDlg* owner, const QString& caption, int count);
  QFrame* EditorFrame() const { return m_frame; }
  void SetEditor(QWidget* editor);

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  CVeltraDlg* m_owner;
  QFrame* m_frame = nullptr;
  QWidget* m_editor = nullptr;
};

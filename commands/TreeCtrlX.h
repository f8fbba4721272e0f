#pragma once
// The command tree of the AT terminal: a QTreeWidget that shows the command
// model (colours and fonts from each item's look), sends the selected
// command on Enter and double-click, refuses to select or expand disabled
// items, and offers the context menu that edits the custom command files.

#include <QFont>
#include <QTreeWidget>
#include <array>
#include <string>
#include <utility>

#include "CommandModel.h"
#include "CommandTreeHost.h"
#include "TreeMenuState.h"

class CTreeCtrlX;

// A tree item showing one node of the model.
class CommandTreeItem final : public QTreeWidgetItem {
 public:
  static constexpr int kType = QTreeWidgetItem::UserType + 1;
  explicit CommandTreeItem(CommandNode* node);
  QVariant data(int column, int role) const override;
  void setData(int column, int role, const QVariant& value) override;
  CommandNode* Node() const { return m_node; }
  // After the node's record or text changed.
  void Refresh();
  // The items of the node's children are made when the item comes into view
  // (or a child is looked for), so a large base file loads fast.
  bool m_populated = false;

 private:
  CommandNode* m_node;
};

class CTreeCtrlX : public QTreeWidget {
  Q_OBJECT
 public:
  explicit CTreeCtrlX(ICommandTreeHost& host, QWidget* parent = nullptr);
  ~CTreeCtrlX() override;

  // A row shows (and the column is measured for) at most this many
  // characters of a text, then an ellipsis; the text itself stays whole.
  static constexpr size_t kShownChars = 1024;

  // Run state of sequencing and looping, written by the terminal's
  // sequencing: they gate Enter and the menu.
  bool m_bSequencing = false;
  bool m_bLooping = false;
  // The terminal's sequencing: the flags above, and whether a run holds
  // nodes of the model; a reload waiting for the run is made when it ends.
  void SetRunState(bool running, bool sequencing, bool looping);
  // The item under the cursor at the last right-click: the target of every
  // menu command. Null after a reload.
  QTreeWidgetItem* m_hMenuItem = nullptr;
  // The next double-click is swallowed (it follows a click on a disabled item).
  bool m_bSkipDblClk = false;

  // Empties the tree and fills it from the command files. False when a file
  // could not be created or read (the user has been told).
  bool LoadCommandTree();
  // Rewrites custom file f from the model (a new root in its first free slot
  // with addRoot). False, with a message, when it could not be written.
  bool SaveCommandFile(int f, bool addRoot = false);

  // The selected item into the command line; sends it when it is a command
  // and the module is connected, else with toggleGroups opens or closes it.
  void CommandItemToEdit(bool toggleGroups);
  // The terminal's Add New and Delete.
  void AddNew(const std::string& commandLine);
  void DeleteCommandItem(bool fromMenu);
  // Starts the in-place edit of an item's label.
  void EditTreeLabel(QTreeWidgetItem* item);
  // Grows or shrinks the tree's font by 2 pixels within 10 to 20.
  void ResizeTreeFont(bool grow, bool shrink);

  // The context menu, in two steps so that tests can drive it: prepare for a
  // point of the viewport (sets m_hMenuItem, selects the item when the point
  // is on its label; false when no item is there), then run a command.
  bool PrepareMenu(const QPoint& viewportPos);
  TreeMenuState MenuState() const;
  void RunMenuCommand(int id);

  QTreeWidgetItem* Selected() const;
  static CommandNode* NodeOf(const QTreeWidgetItem* item);
  // The item showing a node (made when it was not yet), null when none does.
  QTreeWidgetItem* ItemOf(const CommandNode* node);
  // True when the item has a font entry: its tokens are turned into bytes.
  bool GetItemFont(const QTreeWidgetItem* item) const;
  CommandModel& Model() { return m_model; }

  // The fonts items are drawn in: the tree's font, italic and bold as given.
  const QFont& ItemFont(bool italic, bool bold) const { return m_fonts[(italic ? 1 : 0) | (bold ? 2 : 0)]; }
  // A label edit ended with a new text.
  void OnEndLabelEdit(CommandTreeItem* item, const QString& text);

 signals:
  // The menu's run commands; the terminal's sequencing takes them. A run
  // starts from the group the menu was opened on, which a right-click beside
  // its label leaves unselected.
  void StartSequencingRequested(int groups, const CommandNode* first);
  void StartLoopingRequested(int groups, const CommandNode* first);
  void StopSequencingRequested();
  void StopLoopingRequested();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void changeEvent(QEvent* e) override;
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

 private:
  void OnSelectionChanged();
  void CopyToCommandLine(QTreeWidgetItem* item);
  void DeleteItem(QTreeWidgetItem* item, bool askActive);
  void ToggleExpansion(QTreeWidgetItem* item);
  bool IsDisabled(const QTreeWidgetItem* item) const;
  bool OnLabel(QTreeWidgetItem* item, const QPoint& pos) const;
  // Groups a run would take from item: 0 when it has no children, else 1
  // to 5.
  int GroupsFrom(QTreeWidgetItem* item) const;
  bool RefuseWhileRunning(const char* text);
  void ReloadAndExpand(int file, int slot);
  // After a refused save: the tree goes back to what the files hold, once
  // the caller is done with its items and no run holds them.
  void ReloadAfterRefusedSave();
  void TryPendingReload();
  void ReloadKeepingOpenRoots();
  // Where a top-level item's node stands: custom file and slot, or -1 and
  // its place among the base roots.
  std::pair<int, int> RootPlace(int topIndex) const;
  void UpdateFonts();
  QTreeWidgetItem* MakeItem(CommandNode* node);
  void Populate(QTreeWidgetItem* item);
  void WidenFor(QTreeWidgetItem* parent);
  void WidenForOpen(QTreeWidgetItem* parent);

  ICommandTreeHost& m_host;
  CommandModel m_model;
  std::array<QFont, 4> m_fonts;
  int m_widest = 0;  // the widest label shown so far, indentation included
  bool m_reloadPending = false;
  bool m_running = false;
};

#include "TreeCtrlX.h"

#include <algorithm>

#include <QAction>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>

#include "CommandFiles.h"
#include "CommandText.h"
#include "CommandTokens.h"

namespace {

constexpr const char* kBusyButton = "not possible to push this button while sequencing/looping";
constexpr const char* kBusyInsert = "not possible to insert new item while sequencing/looping";
constexpr const char* kBusyDelete = "not possible to delete item while sequencing/looping";

QString Latin1(const std::string& s) {
  return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

// What a row shows of a text: a command of a megabyte is kept whole in the
// model and the file, but measuring and drawing it would stall the window.
QString Shown(const std::string& s) {
  if (s.size() <= CTreeCtrlX::kShownChars) return Latin1(s);
  return QString::fromLatin1(s.data(), CTreeCtrlX::kShownChars) + QChar(0x2026);
}

// The in-place editor holds at most this many characters: a longer text
// would come back cut, so it is not edited in place.
constexpr size_t kEditorChars = 32767;

Qt::ItemFlags FlagsOf(const CommandNode& n) {
  Qt::ItemFlags f = Qt::ItemIsEnabled;
  if (n.text.size() <= kEditorChars) f |= Qt::ItemIsEditable;
  if (!n.data.bDisabled) f |= Qt::ItemIsSelectable;
  return f;
}

// A menu text shows "&" as written, and a TAB (which would start a shortcut
// column) as a blank.
QString MenuText(const std::string& s) {
  return Latin1(s).replace(QLatin1Char('&'), QLatin1String("&&")).replace(QLatin1Char('\t'), QLatin1Char(' '));
}

void AddEntries(QMenu* menu, const std::vector<TreeMenuEntry>& entries) {
  for (const TreeMenuEntry& e : entries) {
    if (e.id == 0) {
      menu->addSeparator();
    } else if (e.id < 0) {
      QMenu* sub = menu->addMenu(MenuText(e.text));
      sub->setEnabled(e.enabled);
      AddEntries(sub, e.items);
    } else {
      QAction* a = menu->addAction(MenuText(e.text));
      a->setData(e.id);
      a->setEnabled(e.enabled);
    }
  }
}

}  // namespace

CommandTreeItem::CommandTreeItem(CommandNode* node) : QTreeWidgetItem(kType), m_node(node) {
  setFlags(FlagsOf(*node));
}

QVariant CommandTreeItem::data(int column, int role) const {
  switch (role) {
    case Qt::DisplayRole:
      return Shown(m_node->text);
    case Qt::EditRole:
      return Latin1(m_node->text);
    case Qt::ForegroundRole:
      if (m_node->look.colour == kNoColour) return {};
      return QBrush(QColor(QRgb(static_cast<uint32_t>(m_node->look.colour))));
    case Qt::FontRole: {
      const auto* tree = qobject_cast<const CTreeCtrlX*>(treeWidget());
      if (!tree || (!m_node->look.hasFont && !m_node->look.bold)) return {};
      return tree->ItemFont(m_node->look.hasFont && m_node->look.italic, m_node->look.bold);
    }
    default:
      return QTreeWidgetItem::data(column, role);
  }
}

void CommandTreeItem::setData(int column, int role, const QVariant& value) {
  if (role == Qt::EditRole) {
    // The end of an in-place edit: the tree decides what the text becomes.
    if (auto* tree = qobject_cast<CTreeCtrlX*>(treeWidget())) tree->OnEndLabelEdit(this, value.toString());
    return;
  }
  QTreeWidgetItem::setData(column, role, value);
}

void CommandTreeItem::Refresh() {
  const Qt::ItemFlags f = FlagsOf(*m_node);
  if (flags() != f) setFlags(f);
  emitDataChanged();
}

CTreeCtrlX::CTreeCtrlX(ICommandTreeHost& host, QWidget* parent) : QTreeWidget(parent), m_host(host) {
  setColumnCount(1);
  header()->hide();
  // A long command is scrolled to, never cut short: the column is at least as
  // wide as the widest label shown so far.
  setTextElideMode(Qt::ElideNone);
  header()->setMinimumSectionSize(0);
  setRootIsDecorated(true);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setDragDropMode(QAbstractItemView::NoDragDrop);
  // A click on the selected item's label edits it, as F2 does; a double-click
  // sends the command instead.
  setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
  setExpandsOnDoubleClick(true);
  UpdateFonts();
  connect(this, &QTreeWidget::itemSelectionChanged, this, &CTreeCtrlX::OnSelectionChanged);
  connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
    // What has just come into view gets its children, while it is still
    // closed: opening it later is then a plain opening, not an insertion
    // that lays out the whole tree again.
    Populate(item);
    for (int i = 0; i < item->childCount(); ++i) Populate(item->child(i));
    WidenFor(item);
  });
  connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem*, int) {
    // The click copies the selected command, never sends it.
    if (QTreeWidgetItem* item = Selected()) CopyToCommandLine(item);
  });
}

CTreeCtrlX::~CTreeCtrlX() {
  // The items point into the model: they go first.
  clear();
}

CommandNode* CTreeCtrlX::NodeOf(const QTreeWidgetItem* item) {
  if (!item || item->type() != CommandTreeItem::kType) return nullptr;
  return static_cast<const CommandTreeItem*>(item)->Node();
}

QTreeWidgetItem* CTreeCtrlX::Selected() const {
  const QList<QTreeWidgetItem*> sel = selectedItems();
  return sel.isEmpty() ? nullptr : sel.front();
}

QTreeWidgetItem* CTreeCtrlX::ItemOf(const CommandNode* node) {
  if (!node) return nullptr;
  // Up to the top-level item, then back down by index.
  std::vector<int> path;
  const CommandNode* n = node;
  for (; n->parent; n = n->parent) path.push_back(n->IndexInParent());
  QTreeWidgetItem* item = nullptr;
  for (int i = 0; i < topLevelItemCount() && !item; ++i)
    if (NodeOf(topLevelItem(i)) == n) item = topLevelItem(i);
  for (auto it = path.rbegin(); item && it != path.rend(); ++it) {
    Populate(item);
    item = item->child(*it);
  }
  return NodeOf(item) == node ? item : nullptr;
}

bool CTreeCtrlX::GetItemFont(const QTreeWidgetItem* item) const {
  const CommandNode* n = NodeOf(item);
  return n && n->look.hasFont;
}

bool CTreeCtrlX::IsDisabled(const QTreeWidgetItem* item) const {
  const CommandNode* n = NodeOf(item);
  return n && n->data.bDisabled;
}

void CTreeCtrlX::UpdateFonts() {
  for (int i = 0; i < 4; ++i) {
    QFont f = font();
    f.setItalic(i & 1);
    f.setBold(i & 2);
    m_fonts[static_cast<size_t>(i)] = f;
  }
}

void CTreeCtrlX::changeEvent(QEvent* e) {
  QTreeWidget::changeEvent(e);
  if (e->type() == QEvent::FontChange) {
    UpdateFonts();
    m_widest = 0;
    WidenForOpen(invisibleRootItem());
    scheduleDelayedItemsLayout();
    viewport()->update();
  }
}

void CTreeCtrlX::WidenFor(QTreeWidgetItem* parent) {
  // The children of parent (the top level for null) are shown now.
  int depth = 0;
  for (QTreeWidgetItem* p = parent; p; p = p->parent()) ++depth;
  const int count = parent ? parent->childCount() : topLevelItemCount();
  int widest = m_widest;
  for (int i = 0; i < count; ++i) {
    QTreeWidgetItem* item = parent ? parent->child(i) : topLevelItem(i);
    const CommandNode* n = NodeOf(item);
    if (!n) continue;
    const QFont& f = ItemFont(n->look.hasFont && n->look.italic, n->look.bold);
    widest = std::max(widest, indentation() * (depth + 1) + QFontMetrics(f).horizontalAdvance(item->text(0)) + 12);
  }
  if (widest == m_widest && header()->minimumSectionSize() == widest) return;
  m_widest = widest;
  header()->setMinimumSectionSize(widest);
}

void CTreeCtrlX::WidenForOpen(QTreeWidgetItem* parent) {
  WidenFor(parent == invisibleRootItem() ? nullptr : parent);
  for (int i = 0; i < parent->childCount(); ++i)
    if (parent->child(i)->isExpanded()) WidenForOpen(parent->child(i));
}

QTreeWidgetItem* CTreeCtrlX::MakeItem(CommandNode* node) {
  auto* item = new CommandTreeItem(node);
  if (!node->children.empty()) item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  return item;
}

void CTreeCtrlX::Populate(QTreeWidgetItem* item) {
  if (!item || item->type() != CommandTreeItem::kType) return;
  auto* ci = static_cast<CommandTreeItem*>(item);
  if (ci->m_populated) return;
  ci->m_populated = true;
  const CommandNode* n = ci->Node();
  QList<QTreeWidgetItem*> kids;
  kids.reserve(static_cast<qsizetype>(n->children.size()));
  for (const auto& c : n->children) kids.push_back(MakeItem(c.get()));
  item->addChildren(kids);
  item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

bool CTreeCtrlX::LoadCommandTree() {
  // The items point into the model: they go before it is read again.
  m_hMenuItem = nullptr;
  m_reloadPending = false;
  clear();
  LoadSettings s;
  s.folder = m_host.DataFolder();
  for (int f = 0; f < kCustomFiles; ++f) s.hidden[static_cast<size_t>(f)] = m_host.IsFileHidden(f);
  s.customOnly = m_host.CustomOnly();
  std::vector<std::string> messages;
  const bool complete = LoadCommandFiles(s, m_model, messages);

  // The top level with its children (closed); deeper items are made when
  // their parents come into view.
  QList<QTreeWidgetItem*> top;
  auto add = [&](CommandNode* root) {
    QTreeWidgetItem* item = MakeItem(root);
    Populate(item);
    top.push_back(item);
  };
  for (int f = 0; f < kCustomFiles; ++f)
    for (const auto& root : m_model.File(f).roots) add(root.get());
  for (const auto& root : m_model.BaseRoots()) add(root.get());
  addTopLevelItems(top);
  m_widest = 0;
  WidenFor(nullptr);

  if (!messages.empty()) {
    std::string text;
    for (const std::string& m : messages) text += (text.empty() ? "" : "\n\n") + m;
    m_host.Message(text);
  }
  return complete;
}

bool CTreeCtrlX::SaveCommandFile(int f, bool addRoot) {
  if (f < 0 || f >= kCustomFiles) return false;
  // A hidden file shows no items, so no edit reaches it: nothing to say.
  if (m_model.File(f).state == FileState::Hidden) return false;
  std::string error;
  if (SaveCustomFile(m_host.DataFolder(), m_model, f, addRoot, &error)) return true;
  m_host.Message("Error opening ATCommands_Custom\n" + error);
  // The change the file refused must not stay in the tree as if it were saved.
  ReloadAfterRefusedSave();
  return false;
}

void CTreeCtrlX::ReloadAfterRefusedSave() {
  if (m_reloadPending) return;
  m_reloadPending = true;
  // Not at once: the caller (an editor ending in setData, a menu command)
  // still uses its item, and a running sequence or loop holds nodes of the
  // model until it ends (SetRunState). A reload in between (a menu
  // command's own) makes this one unneeded.
  QMetaObject::invokeMethod(this, [this] { TryPendingReload(); }, Qt::QueuedConnection);
}

void CTreeCtrlX::TryPendingReload() {
  // A run's end calls again (SetRunState).
  if (!m_reloadPending || m_running || m_bSequencing || m_bLooping) return;
  ReloadKeepingOpenRoots();
}

void CTreeCtrlX::SetRunState(bool running, bool sequencing, bool looping) {
  m_running = running;
  m_bSequencing = sequencing;
  m_bLooping = looping;
  if (m_reloadPending && !running && !sequencing && !looping)
    QMetaObject::invokeMethod(this, [this] { TryPendingReload(); }, Qt::QueuedConnection);
}

std::pair<int, int> CTreeCtrlX::RootPlace(int topIndex) const {
  const CommandNode* n = NodeOf(topLevelItem(topIndex));
  if (!n) return {-2, -1};
  if (!n->data.bBase) {
    const int f = n->data.File();
    return f < 0 ? std::pair{-2, -1} : std::pair{f, m_model.File(f).SlotOf(n)};
  }
  // The base roots follow the custom files' roots in the tree.
  size_t custom = 0;
  for (int f = 0; f < kCustomFiles; ++f) custom += m_model.File(f).roots.size();
  return {-1, topIndex - static_cast<int>(custom)};
}

void CTreeCtrlX::ReloadKeepingOpenRoots() {
  std::vector<std::pair<int, int>> open;
  for (int i = 0; i < topLevelItemCount(); ++i)
    if (topLevelItem(i)->isExpanded()) open.push_back(RootPlace(i));
  const int scrolled = verticalScrollBar()->value();
  LoadCommandTree();
  for (int i = 0; i < topLevelItemCount(); ++i)
    if (std::find(open.begin(), open.end(), RootPlace(i)) != open.end()) topLevelItem(i)->setExpanded(true);
  verticalScrollBar()->setValue(scrolled);
}

void CTreeCtrlX::CopyToCommandLine(QTreeWidgetItem* item) {
  const CommandNode* n = NodeOf(item);
  if (!n || !item->parent() || !n->children.empty() || IsCommentText(n->text)) return;
  m_host.SetCommandLine(n->look.hasFont ? TreeToCommandLine(n->text) : n->text);
}

void CTreeCtrlX::OnSelectionChanged() {
  QTreeWidgetItem* item = Selected();
  if (!item) return;
  m_bSkipDblClk = false;
  CopyToCommandLine(item);
}

void CTreeCtrlX::ToggleExpansion(QTreeWidgetItem* item) {
  const CommandNode* n = NodeOf(item);
  if (!n || n->children.empty() || n->data.bDisabled) return;
  item->setExpanded(!item->isExpanded());
}

void CTreeCtrlX::CommandItemToEdit(bool toggleGroups) {
  QTreeWidgetItem* item = Selected();
  const CommandNode* n = NodeOf(item);
  if (!n) return;
  if (!item->parent()) {
    if (toggleGroups) ToggleExpansion(item);
    return;
  }
  if (IsCommentText(n->text)) return;
  const std::string text = n->look.hasFont ? TreeToCommandLine(n->text) : n->text;
  m_host.SetCommandLine(text);
  if (n->children.empty() && m_host.IsConnected() && !text.empty())
    m_host.Execute();
  else if (toggleGroups)
    ToggleExpansion(item);
}

void CTreeCtrlX::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Handled here and nowhere else: no default button sees it. The label
      // editor passes its Enter on after taking it: that Enter only ends the
      // edit (the delegate commits it once control is back in the event
      // loop). Sending from here would also move the focus and close the
      // editor before that commit, which then names an editor already gone.
      if (!m_bSequencing && state() != EditingState) CommandItemToEdit(true);
      e->accept();
      return;
    case Qt::Key_Plus:
    case Qt::Key_Minus:
    case Qt::Key_Asterisk:
    case Qt::Key_Left:
    case Qt::Key_Right:
      // A disabled item neither opens nor closes.
      if (IsDisabled(currentItem())) {
        e->accept();
        return;
      }
      break;
    default:
      break;
  }
  QTreeWidget::keyPressEvent(e);
}

QModelIndex CTreeCtrlX::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  QModelIndex idx = QTreeWidget::moveCursor(action, modifiers);
  // The cursor steps over disabled items, which cannot be selected.
  const bool down = action == MoveDown || action == MoveNext || action == MovePageDown || action == MoveHome;
  const bool up = action == MoveUp || action == MovePrevious || action == MovePageUp || action == MoveEnd;
  while (idx.isValid() && IsDisabled(itemFromIndex(idx)) && (down || up))
    idx = down ? indexBelow(idx) : indexAbove(idx);
  if (!idx.isValid() || IsDisabled(itemFromIndex(idx))) return currentIndex();
  return idx;
}

void CTreeCtrlX::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::RightButton) {
    // The context menu decides about the selection.
    e->accept();
    return;
  }
  QTreeWidgetItem* item = itemAt(e->position().toPoint());
  if (item && IsDisabled(item)) {
    // Refused: no selection, no expansion, and the double-click that may
    // follow does nothing.
    m_bSkipDblClk = true;
    e->accept();
    return;
  }
  m_bSkipDblClk = false;
  QTreeWidget::mousePressEvent(e);
}

void CTreeCtrlX::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) {
    e->accept();
    return;
  }
  if (m_bSkipDblClk) {
    m_bSkipDblClk = false;
    e->accept();
    return;
  }
  CommandItemToEdit(false);
  // Then the tree's own double-click: open or close the item.
  QTreeWidget::mouseDoubleClickEvent(e);
}

bool CTreeCtrlX::OnLabel(QTreeWidgetItem* item, const QPoint& pos) const {
  const QRect r = visualItemRect(item);
  const CommandNode* n = NodeOf(item);
  const QFont f = n ? ItemFont(n->look.hasFont && n->look.italic, n->look.bold) : font();
  const int width = QFontMetrics(f).horizontalAdvance(item->text(0)) + 8;
  return r.contains(pos) && pos.x() < r.left() + width;
}

bool CTreeCtrlX::PrepareMenu(const QPoint& pos) {
  QTreeWidgetItem* item = itemAt(pos);
  if (!item) return false;
  m_hMenuItem = item;
  if (OnLabel(item, pos)) {
    if (IsDisabled(item))
      m_bSkipDblClk = true;  // the selection stays where it was
    else
      setCurrentItem(item);
  }
  return true;
}

int CTreeCtrlX::GroupsFrom(QTreeWidgetItem* item) const {
  const CommandNode* first = NodeOf(item);
  if (!first || first->children.empty()) return 0;
  int groups = 1;
  QTreeWidgetItem* parent = item->parent();
  int at = parent ? parent->indexOfChild(item) : indexOfTopLevelItem(item);
  while (groups < 5) {
    ++at;
    QTreeWidgetItem* next = parent ? (at < parent->childCount() ? parent->child(at) : nullptr)
                                   : topLevelItem(at);
    const CommandNode* n = NodeOf(next);
    if (!n || n->children.empty() || n->data.bBase || n->data.bDisabled) break;
    ++groups;
  }
  return groups;
}

TreeMenuState CTreeCtrlX::MenuState() const {
  TreeMenuInput in;
  if (const CommandNode* n = NodeOf(m_hMenuItem)) {
    in.target = n->data;
    in.text = n->text;
  }
  in.sequencing = m_bSequencing;
  in.looping = m_bLooping;
  for (int f = 0; f < kCustomFiles; ++f) in.hidden[static_cast<size_t>(f)] = m_host.IsFileHidden(f);
  // The groups of the item the menu names, not of the selection: a
  // right-click beside a label leaves the selection where it was.
  in.groups = GroupsFrom(m_hMenuItem);
  return ComputeTreeMenu(in);
}

void CTreeCtrlX::contextMenuEvent(QContextMenuEvent* e) {
  // The menu key gives no point of its own: the mouse's place is taken.
  const QPoint pos =
      e->reason() == QContextMenuEvent::Keyboard ? viewport()->mapFromGlobal(QCursor::pos()) : e->pos();
  e->accept();
  if (!PrepareMenu(pos)) return;
  QMenu menu(this);
  AddEntries(&menu, MenuState().entries);
  QAction* chosen = menu.exec(viewport()->mapToGlobal(pos));
  if (chosen) RunMenuCommand(chosen->data().toInt());
}

bool CTreeCtrlX::RefuseWhileRunning(const char* text) {
  if (!m_bSequencing && !m_bLooping) return false;
  m_host.Message(text);
  return true;
}

void CTreeCtrlX::ReloadAndExpand(int file, int slot) {
  LoadCommandTree();
  if (file < 0 || slot < 0) return;
  const RootSlot& s = m_model.File(file).rootSlots[static_cast<size_t>(slot)];
  if (QTreeWidgetItem* item = s.used ? ItemOf(s.root) : nullptr) item->setExpanded(true);
}

void CTreeCtrlX::RunMenuCommand(int id) {
  QTreeWidgetItem* item = m_hMenuItem;
  CommandNode* n = NodeOf(item);
  if (!n) return;
  const int file = n->data.File();
  switch (id) {
    case kCmdEnable:
    case kCmdDisable: {
      if (n->data.bBase) return;
      const bool disable = id == kCmdDisable;
      if (disable && Selected() == item) {
        clearSelection();
        setCurrentItem(nullptr);
      }
      SetItemDisabled(*n, disable);
      static_cast<CommandTreeItem*>(item)->Refresh();
      SaveCommandFile(file);
      return;
    }
    case kCmdMoveDown:
    case kCmdMoveUp: {
      if (RefuseWhileRunning(kBusyButton)) return;
      // A command's root is opened again after the reload.
      int rootFile = -1, rootSlot = -1;
      if (IsCustomLeaf(*n) && n->parent) {
        rootFile = n->parent->data.File();
        rootSlot = rootFile >= 0 ? m_model.File(rootFile).SlotOf(n->parent) : -1;
      }
      if (!(id == kCmdMoveDown ? MarkMoveDown(m_model, *n) : MarkMoveUp(m_model, *n))) return;
      SaveCommandFile(file);
      ReloadAndExpand(rootFile, rootSlot);
      return;
    }
    case kCmdEditLabel:
      if (!n->data.bDisabled) EditTreeLabel(item);
      return;
    case kCmdStartSequencing:
      if (!m_bSequencing) emit StartSequencingRequested(1, n);
      return;
    case kCmdStartSequencing2:
    case kCmdStartSequencing2 + 1:
    case kCmdStartSequencing2 + 2:
    case kCmdStartSequencing2 + 3:
      if (!m_bSequencing) emit StartSequencingRequested(id - kCmdStartSequencing2 + 2, n);
      return;
    case kCmdStartLooping:
      if (!m_bLooping) emit StartLoopingRequested(1, n);
      return;
    case kCmdStartLooping2:
    case kCmdStartLooping2 + 1:
    case kCmdStartLooping2 + 2:
    case kCmdStartLooping2 + 3:
      if (!m_bLooping) emit StartLoopingRequested(id - kCmdStartLooping2 + 2, n);
      return;
    case kCmdStopSequencing:
      if (m_bSequencing) emit StopSequencingRequested();
      return;
    case kCmdStopLooping:
      if (m_bLooping) emit StopLoopingRequested();
      return;
    case kCmdDeleteItem:
      if (RefuseWhileRunning(kBusyDelete)) return;
      DeleteItem(item, n->data.bDisabled);
      return;
    case kCmdDeleteRoot: {
      if (RefuseWhileRunning(kBusyDelete)) return;
      if (!IsCustomRoot(*n) || file < 0) return;
      if (m_model.File(file).UsedSlots() <= 1) {
        m_host.Warning("It is not possible to delete all the roots in file \"Custom " + std::to_string(file) +
                       "\"");
        return;
      }
      const std::string question = n->data.bDisabled ? "Are you sure to delete the active ROOT item?\n\n>>>   "
                                                     : "Are you sure to delete the selected ROOT item?\n\n>>>   ";
      if (!m_host.AskYesNo(question + Shown(n->text).toStdString())) return;
      MarkRootDeleted(m_model, *n);
      SaveCommandFile(file);
      LoadCommandTree();
      return;
    }
    case kCmdAddRoot:
      if (RefuseWhileRunning(kBusyInsert)) return;
      if (file < 0) return;
      if (m_model.File(file).FirstFreeSlot() < 0) {
        m_host.Message("There are already 16 root items in file " + std::to_string(file));
        return;
      }
      SaveCommandFile(file, true);
      LoadCommandTree();
      return;
    case kCmdHide0:
    case kCmdHide0 + 1:
    case kCmdHide0 + 2: {
      if (RefuseWhileRunning(kBusyButton)) return;
      const int f = id - kCmdHide0;
      m_host.SetFileHidden(f, !m_host.IsFileHidden(f));
      LoadCommandTree();
      return;
    }
    default:
      return;
  }
}

void CTreeCtrlX::EditTreeLabel(QTreeWidgetItem* item) {
  if (!item) return;
  scrollToItem(item);
  editItem(item, 0);
}

void CTreeCtrlX::OnEndLabelEdit(CommandTreeItem* item, const QString& text) {
  CommandNode* n = item->Node();
  // The files hold one byte a character, as the command line sends them.
  if (const char32_t bad = FirstNonLatin1(text.toStdU16String())) {
    m_host.Message("The label was not changed: " + DescribeCharacter(bad) + " is not a Latin-1 character.");
    return;
  }
  const QByteArray bytes = text.toLatin1();
  switch (ApplyLabelEdit(*n, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())))) {
    case LabelEdit::Cancelled:
      return;
    case LabelEdit::Refused:
      m_host.Message("A root label cannot begin with \";\": the file would read it back as a command.");
      return;
    case LabelEdit::Accepted:
      break;
  }
  item->Refresh();
  WidenFor(item->parent());
  // Base items change in the tree only; the next load restores them.
  if (n->data.bBase) return;
  if (SaveCommandFile(n->data.File()) && n->data.pRootSaved && n->data.pRootLabel)
    *n->data.pRootSaved = *n->data.pRootLabel;
}

void CTreeCtrlX::AddNew(const std::string& commandLine) {
  QTreeWidgetItem* item = Selected();
  CommandNode* root = NodeOf(item);
  if (!root || !IsCustomRoot(*root)) return;
  std::unique_ptr<CommandNode> cmd = MakeNewCommand(commandLine, root->data.File());
  if (!cmd) return;
  Populate(item);
  CommandNode* added = AppendCommand(*root, std::move(cmd));
  item->addChild(MakeItem(added));
  WidenFor(item);
  SaveCommandFile(root->data.File());
}

void CTreeCtrlX::DeleteCommandItem(bool fromMenu) { DeleteItem(fromMenu ? m_hMenuItem : Selected(), fromMenu); }

void CTreeCtrlX::DeleteItem(QTreeWidgetItem* item, bool askActive) {
  CommandNode* n = NodeOf(item);
  if (!n || !item->parent() || !n->children.empty()) return;
  const CommandNode* root = NodeOf(item->parent());
  if (!root || !IsCustomRoot(*root)) return;
  const std::string question = askActive ? "Are you sure to delete the active item?\n\n>>>   "
                                         : "Are you sure to delete the selected item?\n\n>>>   ";
  if (!m_host.AskYesNo(question + Shown(n->text).toStdString())) return;
  const int file = n->data.File();
  QTreeWidgetItem* parentItem = item->parent();
  if (m_hMenuItem == item) m_hMenuItem = nullptr;
  delete item;  // the tree item first: it points at the node
  RemoveCommand(*n);
  if (Selected() == parentItem) parentItem->setExpanded(true);
  SaveCommandFile(file);
}

void CTreeCtrlX::ResizeTreeFont(bool grow, bool shrink) {
  QFont f = font();
  int px = QFontInfo(f).pixelSize();
  if (grow && px < 20)
    px += 2;
  else if (!grow && shrink && px > 10)
    px -= 2;
  else
    return;
  f.setPixelSize(px);
  setFont(f);  // every item's font follows the tree's
}

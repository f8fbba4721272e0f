/*
 * Holds and edits the command tree in memory, from node allocation up to the markers that a later
 * write of a custom file applies. Nodes own their children, while parent links, slot roots and
 * label pointers are plain pointers, so they stay valid only while the owning tree and file exist.
 * Deleting a root or moving an item only sets a marker here; nodes and slots keep their order
 * until the file is written and loaded again. Adding or removing a command and editing a label
 * change the nodes at once.
 */
#include "CommandModel.h"

#include <algorithm>
#include <new>

#include "CommandTokens.h"

namespace {

// Under AddressSanitizer every node is its own allocation, so that a use
// after free is still found.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif

// Slabs of node-sized blocks and the blocks free in them. Neither is ever
// given back, so a node may be freed on another thread than the one that
// made it; the tree makes and frees them on the user-interface thread.
struct NodePool {
  static constexpr size_t kPerSlab = 1024;
  // A free block stores the link to the next free one in the bytes where a node will be built, so
  // the link must be read before the block is handed out.
  union Block {
    Block* next;
    alignas(CommandNode) unsigned char bytes[sizeof(CommandNode)];
  };
  Block* free = nullptr;

  void* Take() {
    if (!free) {
      Block* slab = new Block[kPerSlab];
      // The last block ends the list with null, so the 1025th Take without a Give allocates a
      // second slab.
      for (size_t i = 0; i < kPerSlab; ++i) slab[i].next = i + 1 < kPerSlab ? &slab[i + 1] : nullptr;
      free = slab;
    }
    Block* b = free;
    free = b->next;
    return b;
  }
  void Give(void* p) {
    auto* b = static_cast<Block*>(p);
    b->next = free;
    free = b;
  }
};

NodePool& Pool() {
  // The pool is never deleted, so nodes destroyed late in a thread's life still have a list to go
  // to.
  static thread_local NodePool* pool = new NodePool;
  return *pool;
}

}  // namespace

void* CommandNode::operator new(size_t size) {
  // Only the exact node size fits a block; operator delete repeats this test so that memory
  // returns to where it came from.
  if (!kPooled || size != sizeof(CommandNode)) return ::operator new(size);
  return Pool().Take();
}

void CommandNode::operator delete(void* p, size_t size) noexcept {
  if (!p) return;
  if (!kPooled || size != sizeof(CommandNode)) return ::operator delete(p);
  Pool().Give(p);
}

CommandNode* CommandNode::AddChild(std::unique_ptr<CommandNode> child) {
  child->parent = this;
  children.push_back(std::move(child));
  return children.back().get();
}

int CommandNode::IndexInParent() const {
  if (!parent) return -1;
  const auto& kids = parent->children;
  for (size_t i = 0; i < kids.size(); ++i)
    if (kids[i].get() == this) return static_cast<int>(i);
  return -1;
}

// Slots are reset in place, so their addresses stay the same; index and state are left alone, and
// CommandModel::Clear resets the state.
void CustomFile::Clear() {
  for (RootSlot& s : rootSlots) s = RootSlot{};
  roots.clear();
  prelude.clear();
  remainder.clear();
}

int CustomFile::UsedSlots() const {
  return static_cast<int>(std::count_if(rootSlots.begin(), rootSlots.end(), [](const RootSlot& s) { return s.used; }));
}

int CustomFile::FirstFreeSlot() const {
  for (int k = 0; k < kRootSlots; ++k)
    if (!rootSlots[static_cast<size_t>(k)].used) return k;
  return -1;
}

int CustomFile::SlotOf(const CommandNode* root) const {
  for (int k = 0; k < kRootSlots; ++k)
    if (rootSlots[static_cast<size_t>(k)].used && rootSlots[static_cast<size_t>(k)].root == root) return k;
  return -1;
}

CommandModel::CommandModel() {
  // The writer names a new root from this index: slot 3 of file 2 gives 16 x 2 + 3 = 35, written
  // as 23.
  for (int f = 0; f < kCustomFiles; ++f) File(f).index = f;
}

void CommandModel::Clear() {
  for (CustomFile& f : m_files) {
    f.Clear();
    f.state = FileState::NotRead;
  }
  m_base.clear();
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}

}  // namespace

std::unique_ptr<CommandNode> MakeNewCommand(std::string_view commandLine, int file) {
  if (commandLine.empty() || Trim(commandLine) == "My Commands") return nullptr;
  bool hadControl = false;
  const std::string tokens = CommandLineToTree(commandLine, &hadControl);
  // Trimmed again after the conversion; text is a view into tokens and is copied into the node
  // before tokens goes away.
  const std::string_view text = Trim(tokens);
  if (text.empty()) return nullptr;
  auto n = std::make_unique<CommandNode>();
  n->text.assign(text);
  n->data.bLeaf = 1;
  n->data.bBold = 1;
  n->data.SetFile(file);
  n->look.bold = true;
  // A font entry makes a click turn the tokens back into bytes.
  n->look.hasFont = hadControl;
  return n;
}

CommandNode* AppendCommand(CommandNode& root, std::unique_ptr<CommandNode> cmd) {
  // The flags are set before the child is added, while an empty list still means that it is the
  // first; an only child gets both.
  cmd->data.bFirstChild = root.children.empty();
  cmd->data.bLastChild = 1;
  if (!root.children.empty()) root.children.back()->data.bLastChild = 0;
  return root.AddChild(std::move(cmd));
}

void RemoveCommand(CommandNode& cmd) {
  CommandNode* root = cmd.parent;
  if (!root) return;
  const int at = cmd.IndexInParent();
  if (at < 0) return;
  root->children.erase(root->children.begin() + at);  // cmd is gone from here on
  if (root->children.empty()) return;
  // Removal can only promote a sibling, so flags are set and none needs clearing: without C, B of
  // A, B, C becomes the last.
  root->children.front()->data.bFirstChild = 1;
  root->children.back()->data.bLastChild = 1;
}

void SetItemDisabled(CommandNode& n, bool disabled) {
  n.data.bDisabled = disabled;
  n.look.colour = disabled ? kColourDisabled : kColourBlack;
}

namespace {

// The used slot before or after slot k of a file, -1 for none.
int NeighbourSlot(const CustomFile& f, int k, int step) {
  for (int j = k + step; j >= 0 && j < kRootSlots; j += step)
    if (f.rootSlots[static_cast<size_t>(j)].used) return j;
  return -1;
}

bool MarkRoot(CommandModel& m, CommandNode& root, int step) {
  const int file = root.data.File();
  if (file < 0) return false;
  CustomFile& f = m.File(file);
  const int k = f.SlotOf(&root);
  if (k < 0) return false;
  // Moving a root up is moving the one before it down.
  const int marked = step < 0 ? NeighbourSlot(f, k, -1) : k;
  if (marked < 0) return false;
  f.rootSlots[static_cast<size_t>(marked)].mark = SlotMark::MoveDown;
  return true;
}

}  // namespace

bool MarkMoveDown(CommandModel& m, CommandNode& n) {
  if (IsCustomRoot(n)) return MarkRoot(m, n, +1);
  if (!IsCustomLeaf(n) || !n.parent) return false;
  // The last command is marked too and reports true, though the writer leaves it last.
  n.moveLeafDown = true;
  return true;
}

bool MarkMoveUp(CommandModel& m, CommandNode& n) {
  if (IsCustomRoot(n)) return MarkRoot(m, n, -1);
  if (!IsCustomLeaf(n) || !n.parent) return false;
  const int at = n.IndexInParent();
  if (at <= 0) return false;
  // Moving C up in A, B, C marks B, and the writer gives A, C, B.
  n.parent->children[static_cast<size_t>(at - 1)]->moveLeafDown = true;
  return true;
}

bool MarkRootDeleted(CommandModel& m, CommandNode& root) {
  const int file = root.data.File();
  if (!IsCustomRoot(root) || file < 0) return false;
  CustomFile& f = m.File(file);
  const int k = f.SlotOf(&root);
  if (k < 0) return false;
  // The slot stays used, so FirstFreeSlot passes over it until the reload; a slot has one mark, so
  // this replaces a pending move.
  f.rootSlots[static_cast<size_t>(k)].mark = SlotMark::Deleted;
  return true;
}

LabelEdit ApplyLabelEdit(CommandNode& n, std::string_view text) {
  if (Trim(text).empty()) return LabelEdit::Cancelled;
  if (IsCustomRoot(n) || n.data.bBaseRoot) {
    const std::string_view label = TrimLeft(text);
    // The blank check above guarantees at least one character here, which front() needs.
    if (IsCustomRoot(n) && label.front() == ';') return LabelEdit::Refused;
    n.text.assign(label);
    // The writer takes a root's label from its slot, not from the node, so without this copy a
    // save would write the old label.
    if (n.data.pRootLabel) *n.data.pRootLabel = n.text;
    return LabelEdit::Accepted;
  }
  n.text.assign(text);
  return LabelEdit::Accepted;
}

#pragma once
// The command tree as data: the three custom command files with their 16 root
// slots each, the read-only base tree, and the record of every item. The tree
// control shows this model; every edit changes it and the writer turns one
// custom file of it back into bytes. No Qt here.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kCustomFiles = 3;
inline constexpr int kRootSlots = 16;

// Colours as 0xRRGGBB; -1 is "none" (the tree's default colour).
inline constexpr int32_t kNoColour = -1;
inline constexpr int32_t kColourBlack = 0x000000;
inline constexpr int32_t kColourDisabled = 0xC0C0C0;
// Items of custom files 0, 1 and 2.
inline constexpr int32_t kFileColour[kCustomFiles] = {0x000080, 0x8000C0, 0x0040C0};

// The record attached to every tree item.
struct Item_Data {
  uint8_t bDisabled = 0;  // shown grey, never executed, cannot be selected, expanded or collapsed
  uint8_t bLeaf = 0;      // command level: child of a custom root, or ";;" line of the base file
  uint8_t bBase = 0;      // read from the base file
  uint8_t bItalic = 0;
  uint8_t bBold = 0;
  std::string* pRootLabel = nullptr;  // custom roots only: the label of the root's slot
  std::string* pRootSaved = nullptr;  // custom roots only: the slot's label at the last load or label edit
  uint8_t bFile0 = 0, bFile1 = 0, bFile2 = 0;
  uint8_t bFirstRoot = 0, bLastRoot = 0;
  uint8_t bFirstChild = 0, bLastChild = 0;
  uint8_t bBaseRoot = 0;

  // The custom file of the item, -1 for none.
  int File() const { return bFile0 ? 0 : bFile1 ? 1 : bFile2 ? 2 : -1; }
  void SetFile(int f) {
    bFile0 = f == 0;
    bFile1 = f == 1;
    bFile2 = f == 2;
  }
};

// How the tree shows an item: its colour and font entry and its bold state.
// An item read from a file always has a font entry; the tokens of a command
// are turned into bytes only for items that have one.
struct ItemLook {
  int32_t colour = kNoColour;
  bool hasFont = false;
  bool italic = false;  // of the font entry
  bool bold = false;    // the item's bold state
};

struct CommandNode {
  std::string text;  // bytes, shown as Latin-1
  Item_Data data;
  ItemLook look;
  // Edit marker of a command: written after the next command of its root at
  // the next write of its file. Kept here, never in the text.
  bool moveLeafDown = false;
  CommandNode* parent = nullptr;
  std::vector<std::unique_ptr<CommandNode>> children;

  CommandNode* AddChild(std::unique_ptr<CommandNode> child);
  int IndexInParent() const;

  // Nodes come from a free list of their own: a large base file makes tens
  // of thousands of them at each load and drops as many.
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size) noexcept;
};

// Edit marker of a root slot, applied by the next write of its file.
enum class SlotMark { None, Deleted, MoveDown };

struct RootSlot {
  bool used = false;   // a root holds the slot (also a root whose label is empty)
  std::string label;   // without tags
  std::string saved;
  CommandNode* root = nullptr;
  SlotMark mark = SlotMark::None;
};

enum class FileState {
  NotRead,     // not loaded yet, or it could not be created
  Hidden,      // hidden by the user: neither created, read nor written
  Loaded,
  ReadFailed,  // exists but could not be read: never overwritten
};

// One custom command file. Not movable: records point at its slots.
struct CustomFile {
  CustomFile() = default;
  CustomFile(const CustomFile&) = delete;
  CustomFile& operator=(const CustomFile&) = delete;

  int index = 0;
  FileState state = FileState::NotRead;
  std::array<RootSlot, kRootSlots> rootSlots;
  std::vector<std::unique_ptr<CommandNode>> roots;  // in tree order
  // Command lines before the first root line, as read: not shown, written
  // back at the top of the file.
  std::vector<std::string> prelude;
  // The lines from the 17th root line on, as read: not shown, written back
  // at the end of the file.
  std::vector<std::string> remainder;

  void Clear();
  int UsedSlots() const;
  int FirstFreeSlot() const;  // -1 when all 16 are used
  int SlotOf(const CommandNode* root) const;
};

class CommandModel {
 public:
  CommandModel();
  CommandModel(const CommandModel&) = delete;
  CommandModel& operator=(const CommandModel&) = delete;

  CustomFile& File(int f) { return m_files[static_cast<size_t>(f)]; }
  const CustomFile& File(int f) const { return m_files[static_cast<size_t>(f)]; }
  std::vector<std::unique_ptr<CommandNode>>& BaseRoots() { return m_base; }
  const std::vector<std::unique_ptr<CommandNode>>& BaseRoots() const { return m_base; }
  void Clear();

 private:
  std::array<CustomFile, kCustomFiles> m_files;
  std::vector<std::unique_ptr<CommandNode>> m_base;
};

// Kinds of items as the menu and the edits see them.
inline bool IsBaseItem(const CommandNode& n) { return n.data.bBase != 0; }
inline bool IsCustomLeaf(const CommandNode& n) { return n.data.bLeaf && !n.data.bBase; }
inline bool IsCustomRoot(const CommandNode& n) { return !n.data.bLeaf && !n.data.bBase && n.data.File() >= 0; }

// A new command under a custom root from the command line: control bytes
// become tokens, white space is trimmed at both ends, and the command is
// bold. Null when nothing is to be stored (empty, or "My Commands").
std::unique_ptr<CommandNode> MakeNewCommand(std::string_view commandLine, int file);
// Appends a command as the last child of a root and keeps the first/last
// flags of its siblings true.
CommandNode* AppendCommand(CommandNode& root, std::unique_ptr<CommandNode> cmd);
// Removes a command from its root (and the model); the first/last flags of
// the others stay true.
void RemoveCommand(CommandNode& cmd);

// Enables or disables an item in place: its record and its colour (black
// when enabled, as until the next load; grey when disabled).
void SetItemDisabled(CommandNode& n, bool disabled);

// The markers of the move and delete commands; false when nothing was
// marked (moving up the first item of its level).
bool MarkMoveDown(CommandModel& m, CommandNode& n);
bool MarkMoveUp(CommandModel& m, CommandNode& n);
bool MarkRootDeleted(CommandModel& m, CommandNode& root);

// A label edit in the tree.
enum class LabelEdit { Cancelled, Refused, Accepted };
// Checks and applies a new text: empty or blank cancels; a root label may not
// begin with ";" (it would read back as a command). Leading white space of a
// root label is dropped (the reader drops it too). A root's slot label takes
// the text; the saved label is the caller's to update once the file is saved.
LabelEdit ApplyLabelEdit(CommandNode& n, std::string_view text);

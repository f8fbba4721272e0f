#pragma once
// The command tree's context menu as data: its entries with their command
// ids, the texts they take for the item under the cursor, and which of them
// are on. A pure function of the item's record, the run state, the groups
// from it and the hidden files.

#include <array>
#include <string>
#include <vector>

#include "CommandModel.h"

enum TreeMenuCommand : int {
  kCmdEnable = 32817,
  kCmdDisable = 32818,
  kCmdMoveUp = 32828,
  kCmdMoveDown = 32827,
  kCmdEditLabel = 32816,
  kCmdStartSequencing = 32795,  // 1 group; 2 to 5 groups: 32840 to 32843
  kCmdStartSequencing2 = 32840,
  kCmdStopSequencing = 32796,
  kCmdStartLooping = 32813,  // 1 group; 2 to 5 groups: 32845 to 32848
  kCmdStartLooping2 = 32845,
  kCmdStopLooping = 32814,
  kCmdDeleteItem = 32849,
  kCmdDeleteRoot = 32822,
  kCmdAddRoot = 32823,
  kCmdHide0 = 32819,  // files 1 and 2: 32820, 32821
};

struct TreeMenuInput {
  Item_Data target;  // record of the item the menu is opened on
  std::string text;  // that item's text
  bool sequencing = false;
  bool looping = false;
  std::array<bool, kCustomFiles> hidden{};
  // Groups a run would take from the target: 0 when it has no children,
  // else 1 to 5 (the target and the following siblings that have children
  // and are neither base items nor disabled, up to the first that fails).
  int groups = 0;
};

struct TreeMenuEntry {
  int id = 0;        // 0: separator; -1, -2: the sequencing and looping sub-menus
  std::string text;
  bool enabled = true;
  std::vector<TreeMenuEntry> items;  // of a sub-menu
};

inline constexpr int kSubMenuSequencing = -1;
inline constexpr int kSubMenuLooping = -2;

struct TreeMenuState {
  std::vector<TreeMenuEntry> entries;  // in menu order, separators included
  const TreeMenuEntry* Find(int id) const;
};

TreeMenuState ComputeTreeMenu(const TreeMenuInput& in);

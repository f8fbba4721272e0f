/*
 * Builds a context menu as plain data in two passes: first the entries in menu order with their
 * texts, then the enabled flags, set by id. The flags follow from the item's kind (base or not,
 * leaf or not), its disabled state, whether a run exists and how many groups one could take. A run
 * in progress ends the work early, with a stop command as the one command left on. Nothing is kept
 * between calls, so the result depends on the input alone.
 */
#include "TreeMenuState.h"

namespace {

std::string Quoted(const std::string& t) { return "\"" + t + "\""; }

// Depth first: an entry is tested before its own items, and those before the next entry. The
// result points into the vector, so it holds only until entries are added or removed. Separators
// share id 0, so looking for 0 gives just the first of them.
TreeMenuEntry* FindIn(std::vector<TreeMenuEntry>& entries, int id) {
  for (TreeMenuEntry& e : entries) {
    if (e.id == id) return &e;
    if (TreeMenuEntry* sub = FindIn(e.items, id)) return sub;
  }
  return nullptr;
}

}  // namespace

// The cast lets one search serve both uses: ComputeTreeMenu writes through the result, while here
// it goes out as const again.
const TreeMenuEntry* TreeMenuState::Find(int id) const {
  return FindIn(const_cast<std::vector<TreeMenuEntry>&>(entries), id);
}

TreeMenuState ComputeTreeMenu(const TreeMenuInput& in) {
  const Item_Data& d = in.target;
  const std::string& T = in.text;
  const bool base = d.bBase != 0;
  const bool leaf = d.bLeaf != 0;
  // A base item is neither customLeaf nor customRoot, so the moves, the deletes and "add root
  // item", which hang on these two, stay off for it.
  const bool customLeaf = leaf && !base;
  const bool customRoot = !leaf && !base;
  const bool run = in.sequencing || in.looping;

  auto sub = [](int id, int first) {
    TreeMenuEntry e{id, id == kSubMenuSequencing ? "start sequencing n items" : "start looping n items", true, {}};
    // The item for n groups gets id first + n - 2: from 32840, the items for 2 to 5 groups get
    // 32840 to 32843. The loop that enables them uses the same formula, so the two must change
    // together.
    for (int n = 2; n <= 5; ++n) e.items.push_back({first + n - 2, std::to_string(n) + " items", true, {}});
    return e;
  };
  const std::string seqWord = "start sequencing", loopWord = "start looping";
  auto startText = [&](const std::string& word) {
    if (d.bBaseRoot) return word;
    if (base && !leaf) return word + " " + Quoted(T);
    if (customLeaf) return word;
    return word + " " + Quoted(T);
  };
  std::string editText = "edit root label";
  if (customLeaf)
    editText = "edit label " + Quoted(T);
  else if (d.bBaseRoot)
    editText = "edit root label";
  else if (base)
    editText = "edit label";
  else
    editText = "edit root label " + Quoted(T);

  TreeMenuState s;
  auto& e = s.entries;
  e.push_back({kCmdEnable, "enable " + Quoted(T), true, {}});
  e.push_back({kCmdDisable, "disable " + Quoted(T), true, {}});
  e.push_back({});
  e.push_back({kCmdMoveUp, customLeaf ? "move up" + Quoted(T) : "move root up", true, {}});
  e.push_back({kCmdMoveDown, customLeaf ? "move down" + Quoted(T) : "move root down", true, {}});
  e.push_back({});
  e.push_back({kCmdEditLabel, editText, true, {}});
  e.push_back({});
  e.push_back({});
  e.push_back({kCmdStartSequencing, startText(seqWord), true, {}});
  e.push_back(sub(kSubMenuSequencing, kCmdStartSequencing2));
  e.push_back({kCmdStopSequencing, "stop current sequencing", true, {}});
  e.push_back({});
  e.push_back({kCmdStartLooping, startText(loopWord), true, {}});
  e.push_back(sub(kSubMenuLooping, kCmdStartLooping2));
  e.push_back({kCmdStopLooping, "stop current looping", true, {}});
  e.push_back({});
  e.push_back({});
  e.push_back({kCmdDeleteItem, customLeaf ? "delete item " + Quoted(T) : "delete item", true, {}});
  e.push_back({});
  e.push_back({kCmdDeleteRoot, customRoot ? "delete root " + Quoted(T) : "delete root item", true, {}});
  e.push_back({kCmdAddRoot, "add root item", true, {}});
  e.push_back({});
  e.push_back({});
  for (int f = 0; f < kCustomFiles; ++f)
    e.push_back({kCmdHide0 + f,
                 std::string(in.hidden[static_cast<size_t>(f)] ? "unhide" : "hide") + " file \"Custom " +
                     std::to_string(f) + "\"",
                 true, {}});
  e.push_back({});

  // The search result is used unchecked, so set and setSub may only be given ids that were pushed
  // above.
  auto set = [&](int id, bool on) { FindIn(e, id)->enabled = on; };
  // Switches a sub-menu together with its items, so none of them stays on under a greyed parent.
  auto setSub = [&](int id, bool on) {
    TreeMenuEntry* m = FindIn(e, id);
    m->enabled = on;
    for (TreeMenuEntry& i : m->items) i.enabled = on;
  };

  // Enable and disable.
  set(kCmdEnable, !base && d.bDisabled);
  set(kCmdDisable, !base && !d.bDisabled);
  // Moves: never across the first or last item, never while a run exists.
  bool up = false, down = false;
  if (customLeaf) {
    up = !d.bFirstChild;
    down = !d.bLastChild;
  } else if (customRoot) {
    up = !d.bFirstRoot;
    down = !d.bLastRoot;
  }
  set(kCmdMoveUp, up && !run);
  set(kCmdMoveDown, down && !run);
  set(kCmdEditLabel, !base && !d.bDisabled);

  // With both flags set, looping wins: its stop command is on and the sequencing one off. The
  // return skips the rules further down, and entries start enabled, so this branch must turn off
  // every other command itself.
  if (run) {
    // Only the matching stop command.
    set(kCmdStartSequencing, false);
    set(kCmdStartLooping, false);
    set(kCmdStopSequencing, in.sequencing && !in.looping);
    set(kCmdStopLooping, in.looping);
    for (int id : {kCmdEnable, kCmdDisable, kCmdEditLabel, kCmdDeleteItem, kCmdDeleteRoot, kCmdAddRoot})
      set(id, false);
    setSub(kSubMenuSequencing, false);
    setSub(kSubMenuLooping, false);
    for (int f = 0; f < kCustomFiles; ++f) set(kCmdHide0 + f, false);
    return s;
  }

  if (in.groups <= 0 || d.bDisabled) {
    for (int id : {kCmdStartSequencing, kCmdStopSequencing, kCmdStartLooping, kCmdStopLooping}) set(id, false);
    setSub(kSubMenuSequencing, false);
    setSub(kSubMenuLooping, false);
  } else {
    set(kCmdStopSequencing, false);
    set(kCmdStopLooping, false);
    // A base group below the root can start a single run, though its sub-menus stay off; those
    // need a custom root.
    const bool startOne = !d.bBaseRoot && !leaf;
    set(kCmdStartSequencing, startOne);
    set(kCmdStartLooping, startOne);
    for (int which : {kSubMenuSequencing, kSubMenuLooping}) {
      const int first = which == kSubMenuSequencing ? kCmdStartSequencing2 : kCmdStartLooping2;
      if (base || leaf || in.groups < 2) {
        setSub(which, false);
        continue;
      }
      set(which, true);
      // With groups at 3, the items for 2 and 3 groups are on and those for 4 and 5 off.
      for (int n = 2; n <= 5; ++n) set(first + n - 2, in.groups >= n);
    }
  }
  set(kCmdDeleteItem, customLeaf);
  set(kCmdDeleteRoot, customRoot);
  set(kCmdAddRoot, customRoot);
  return s;
}

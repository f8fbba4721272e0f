// The context menu's texts and enabling: item kinds, first and last items,
// disabled items, the run state, the groups of the selection, hidden files.
#include <gtest/gtest.h>

#include <set>

#include "TreeMenuState.h"

namespace {

// Checks ComputeTreeMenu against hand-written tables, without opening a menu. Small builders make
// Item_Data records; each test hands a TreeMenuInput to ComputeTreeMenu and looks at the returned
// TreeMenuState, either one entry at a time through Find or as a whole set. That set comes from
// EnabledIds, which works recursively so that sub-menu entries count too, skips entries with id 0,
// and looks into a sub-menu even when the entry that opens it is disabled.
std::set<int> EnabledIds(const std::vector<TreeMenuEntry>& entries) {
  std::set<int> on;
  for (const TreeMenuEntry& e : entries) {
    if (e.id != 0 && e.enabled) on.insert(e.id);
    for (int id : EnabledIds(e.items)) on.insert(id);
  }
  return on;
}

// A root of custom file 1. The flags limit moving: a first root cannot go up, a last root cannot
// go down, and with both set neither move is enabled.
Item_Data CustomRoot(bool first = false, bool last = false) {
  Item_Data d;
  d.bFile1 = 1;
  d.bFirstRoot = first;
  d.bLastRoot = last;
  return d;
}
// A command of custom file 0. The child flags work as the root flags do: first rules out the move
// up, last the move down.
Item_Data CustomLeaf(bool first = false, bool last = false) {
  Item_Data d;
  d.bLeaf = 1;
  d.bFile0 = 1;
  d.bFirstChild = first;
  d.bLastChild = last;
  return d;
}
// The two flags pick one of three kinds: root alone is a base root, leaf alone a base command, and
// neither of them a base group.
Item_Data Base(bool root, bool leaf) {
  Item_Data d;
  d.bBase = 1;
  d.bBaseRoot = root;
  d.bLeaf = leaf;
  return d;
}
// Takes the record by value, so the flag lands on a copy and a builder's result can be wrapped
// directly, as in Disabled(CustomRoot()).
Item_Data Disabled(Item_Data d) {
  d.bDisabled = 1;
  return d;
}

constexpr int kSeqSub = kSubMenuSequencing, kLoopSub = kSubMenuLooping;
constexpr int kHide1 = kCmdHide0 + 1, kHide2 = kCmdHide0 + 2;

// The enabled set is complete, so an entry that is enabled by mistake fails the row just as a
// missing one does.
struct Case {
  const char* name;
  Item_Data target;
  int groups;
  bool sequencing, looping;
  std::set<int> enabled;
};

TEST(TreeMenu, EnablingByItemKindRunStateAndGroups) {
  const std::set<int> hides = {kCmdHide0, kHide1, kHide2};
  // Rows at rest go through this helper, because the three hide entries are enabled whatever the
  // target is. The run rows leave it out: during a run even those are disabled, and the matching
  // stop is all that remains.
  auto with = [&](std::set<int> s) {
    s.insert(hides.begin(), hides.end());
    return s;
  };
  // For an enabled custom root the group count decides the starts. None gives no start, one gives
  // the plain starts, and more add the sub-menus, whose ids begin at "2 items": three groups
  // enable kCmdStartSequencing2 and + 1, five go up to + 3. A base group gets the plain starts
  // without a sub-menu, even with two groups.
  const Case cases[] = {
      {"first custom root, three groups", CustomRoot(true, false), 3, false, false,
       with({kCmdDisable, kCmdMoveDown, kCmdEditLabel, kCmdStartSequencing, kSeqSub, kCmdStartSequencing2,
             kCmdStartSequencing2 + 1, kCmdStartLooping, kLoopSub, kCmdStartLooping2, kCmdStartLooping2 + 1,
             kCmdDeleteRoot, kCmdAddRoot})},
      {"only custom root, one group", CustomRoot(true, true), 1, false, false,
       with({kCmdDisable, kCmdEditLabel, kCmdStartSequencing, kCmdStartLooping, kCmdDeleteRoot, kCmdAddRoot})},
      {"custom root, five groups", CustomRoot(), 5, false, false,
       with({kCmdDisable, kCmdMoveUp, kCmdMoveDown, kCmdEditLabel, kCmdStartSequencing, kSeqSub,
             kCmdStartSequencing2, kCmdStartSequencing2 + 1, kCmdStartSequencing2 + 2, kCmdStartSequencing2 + 3,
             kCmdStartLooping, kLoopSub, kCmdStartLooping2, kCmdStartLooping2 + 1, kCmdStartLooping2 + 2,
             kCmdStartLooping2 + 3, kCmdDeleteRoot, kCmdAddRoot})},
      {"custom root, no selection", CustomRoot(), 0, false, false,
       with({kCmdDisable, kCmdMoveUp, kCmdMoveDown, kCmdEditLabel, kCmdDeleteRoot, kCmdAddRoot})},
      {"disabled custom root", Disabled(CustomRoot()), 2, false, false,
       with({kCmdEnable, kCmdMoveUp, kCmdMoveDown, kCmdDeleteRoot, kCmdAddRoot})},
      {"middle custom command", CustomLeaf(), 0, false, false,
       with({kCmdDisable, kCmdMoveUp, kCmdMoveDown, kCmdEditLabel, kCmdDeleteItem})},
      {"first command, its root selected", CustomLeaf(true, false), 2, false, false,
       with({kCmdDisable, kCmdMoveDown, kCmdEditLabel, kCmdDeleteItem})},
      {"last command", CustomLeaf(false, true), 0, false, false,
       with({kCmdDisable, kCmdMoveUp, kCmdEditLabel, kCmdDeleteItem})},
      {"disabled command", Disabled(CustomLeaf()), 0, false, false,
       with({kCmdEnable, kCmdMoveUp, kCmdMoveDown, kCmdDeleteItem})},
      {"base root", Base(true, false), 2, false, false, with({})},
      {"base group", Base(false, false), 2, false, false, with({kCmdStartSequencing, kCmdStartLooping})},
      {"base command", Base(false, true), 1, false, false, with({})},
      {"custom root while sequencing", CustomRoot(), 3, true, false, {kCmdStopSequencing}},
      {"custom command while looping", CustomLeaf(), 0, true, true, {kCmdStopLooping}},
      {"base root while looping", Base(true, false), 0, false, true, {kCmdStopLooping}},
  };
  for (const Case& c : cases) {
    TreeMenuInput in;
    in.target = c.target;
    in.text = "T";
    in.groups = c.groups;
    in.sequencing = c.sequencing;
    // Looping outranks sequencing: both looping rows expect kCmdStopLooping, one with sequencing
    // set and one without.
    in.looping = c.looping;
    EXPECT_EQ(EnabledIds(ComputeTreeMenu(in).entries), c.enabled) << c.name;
  }
}

struct TextCase {
  Item_Data target;
  int id;
  const char* text;
};

// Texts are checked whether or not the entry is enabled. The item's name appears where the command
// fits its kind; otherwise a general text stands, as in "delete item" for a root.
TEST(TreeMenu, TextsNameTheItem) {
  const TextCase cases[] = {
      {CustomRoot(), kCmdEnable, "enable \"AT&T\""},
      {CustomRoot(), kCmdDisable, "disable \"AT&T\""},
      {CustomLeaf(), kCmdMoveUp, "move up\"AT&T\""},
      {CustomLeaf(), kCmdMoveDown, "move down\"AT&T\""},
      {CustomRoot(), kCmdMoveUp, "move root up"},
      {CustomRoot(), kCmdMoveDown, "move root down"},
      {CustomLeaf(), kCmdEditLabel, "edit label \"AT&T\""},
      {CustomRoot(), kCmdEditLabel, "edit root label \"AT&T\""},
      {Base(true, false), kCmdEditLabel, "edit root label"},
      {Base(false, false), kCmdEditLabel, "edit label"},
      {Base(true, false), kCmdStartSequencing, "start sequencing"},
      {Base(false, false), kCmdStartSequencing, "start sequencing \"AT&T\""},
      {CustomLeaf(), kCmdStartSequencing, "start sequencing"},
      {CustomRoot(), kCmdStartSequencing, "start sequencing \"AT&T\""},
      {CustomRoot(), kCmdStartLooping, "start looping \"AT&T\""},
      {CustomLeaf(), kCmdStartLooping, "start looping"},
      {CustomRoot(), kCmdDeleteRoot, "delete root \"AT&T\""},
      {CustomLeaf(), kCmdDeleteRoot, "delete root item"},
      {CustomLeaf(), kCmdDeleteItem, "delete item \"AT&T\""},
      {CustomRoot(), kCmdDeleteItem, "delete item"},
      {CustomRoot(), kCmdAddRoot, "add root item"},
      {CustomRoot(), kCmdStopSequencing, "stop current sequencing"},
      {CustomRoot(), kCmdStartSequencing2 + 3, "5 items"},
  };
  for (const TextCase& c : cases) {
    TreeMenuInput in;
    in.target = c.target;
    // The ampersand must come back single and unchanged, since the expected texts hold the label
    // exactly as given.
    in.text = "AT&T";
    const TreeMenuState s = ComputeTreeMenu(in);
    // Find has to search the sub-menus as well: the "5 items" entry, kCmdStartSequencing2 + 3, is
    // not among the top-level entries.
    const TreeMenuEntry* e = s.Find(c.id);
    // Ends the test here on a missing id, because the next line dereferences the pointer.
    ASSERT_NE(e, nullptr) << c.id;
    EXPECT_EQ(e->text, c.text) << c.id;
  }
}

TEST(TreeMenu, HideEntriesSayWhatTheyWillDo) {
  TreeMenuInput in;
  in.target = CustomRoot();
  // One flag per custom file, matched to kCmdHide0 plus the file's index. The text names the
  // coming action, so the hidden file 1 reads "unhide".
  in.hidden = {false, true, false};
  const TreeMenuState s = ComputeTreeMenu(in);
  EXPECT_EQ(s.Find(kCmdHide0)->text, "hide file \"Custom 0\"");
  EXPECT_EQ(s.Find(kHide1)->text, "unhide file \"Custom 1\"");
  EXPECT_EQ(s.Find(kHide2)->text, "hide file \"Custom 2\"");
}

// Uses a default input, so the order holds with no item described. The zeros are entries without a
// command id; they are part of the expected layout, including the doubled ones and the one at the
// end.
TEST(TreeMenu, EntriesInTheMenuOrder) {
  const TreeMenuState s = ComputeTreeMenu(TreeMenuInput{});
  std::vector<int> ids;
  for (const TreeMenuEntry& e : s.entries) ids.push_back(e.id);
  const std::vector<int> expected = {kCmdEnable, kCmdDisable, 0, kCmdMoveUp, kCmdMoveDown, 0, kCmdEditLabel, 0, 0,
                                     kCmdStartSequencing, kSeqSub, kCmdStopSequencing, 0, kCmdStartLooping, kLoopSub,
                                     kCmdStopLooping, 0, 0, kCmdDeleteItem, 0, kCmdDeleteRoot, kCmdAddRoot, 0, 0,
                                     kCmdHide0, kHide1, kHide2, 0};
  EXPECT_EQ(ids, expected);
  // Four entries cover "2 items" to "5 items", and they exist even when no groups are selected.
  EXPECT_EQ(s.Find(kSeqSub)->items.size(), 4u);
}

}  // namespace

// The custom-file writer: markers applied, tags in their fixed order, text
// that would break a line, and read(write(model)) == model over random models.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "CommandFileReader.h"
#include "CommandFileWriter.h"

namespace {

// Five untagged roots named after their positions, with zero, one and three commands, so a case
// can reach a first, middle and last child as well as an empty root. With no edit the writer must
// give back these exact bytes, which is why the unchanged cases expect kFive itself.
const char* kFive =
    "R0\r\n\t;a0\r\n"
    "R1\r\n\t;a1\r\n\t;b1\r\n\t;c1\r\n"
    "R2\r\n"
    "R3\r\n\t;a3\r\n"
    "R4\r\n\t;a4\r\n";

// Both numbers are positions in roots and children, counted from 0, and nothing checks them: an
// index past the end is undefined behaviour. Cmd(f, 1, 2) on kFive is the command c1.
CommandNode& Cmd(CustomFile& f, int root, int child) {
  return *f.roots[static_cast<size_t>(root)]->children[static_cast<size_t>(child)];
}
CommandNode& Root(CustomFile& f, int root) { return *f.roots[static_cast<size_t>(root)]; }

// The edit gets the model as well as the file because the Mark calls need both the model and the
// node, while the other edits work on the node alone. The expected text is the whole file, so a
// change to a neighbour shows up too.
struct EditCase {
  const char* name;
  std::function<void(CommandModel&, CustomFile&)> edit;
  const char* expected;
};

// Moving root 3 down and root 4 up must give the same bytes, and a move past the end must leave
// the file as it was. A moved or deleted root takes its command lines along. The last case wants a
// label beginning with %&deleted%& written as ordinary text, with the root still in its place.
TEST(Writer, MarkersMoveAndDeleteInTheWrittenFile) {
  const EditCase cases[] = {
      {"nothing", [](CommandModel&, CustomFile&) {}, kFive},
      {"root 3 down", [](CommandModel& m, CustomFile& f) { MarkMoveDown(m, Root(f, 3)); },
       "R0\r\n\t;a0\r\nR1\r\n\t;a1\r\n\t;b1\r\n\t;c1\r\nR2\r\nR4\r\n\t;a4\r\nR3\r\n\t;a3\r\n"},
      {"root 4 up", [](CommandModel& m, CustomFile& f) { MarkMoveUp(m, Root(f, 4)); },
       "R0\r\n\t;a0\r\nR1\r\n\t;a1\r\n\t;b1\r\n\t;c1\r\nR2\r\nR4\r\n\t;a4\r\nR3\r\n\t;a3\r\n"},
      {"root 0 down", [](CommandModel& m, CustomFile& f) { MarkMoveDown(m, Root(f, 0)); },
       "R1\r\n\t;a1\r\n\t;b1\r\n\t;c1\r\nR0\r\n\t;a0\r\nR2\r\nR3\r\n\t;a3\r\nR4\r\n\t;a4\r\n"},
      {"last root down stays", [](CommandModel& m, CustomFile& f) { MarkMoveDown(m, Root(f, 4)); }, kFive},
      {"first command down", [](CommandModel& m, CustomFile& f) { MarkMoveDown(m, Cmd(f, 1, 0)); },
       "R0\r\n\t;a0\r\nR1\r\n\t;b1\r\n\t;a1\r\n\t;c1\r\nR2\r\nR3\r\n\t;a3\r\nR4\r\n\t;a4\r\n"},
      {"last command up", [](CommandModel& m, CustomFile& f) { MarkMoveUp(m, Cmd(f, 1, 2)); },
       "R0\r\n\t;a0\r\nR1\r\n\t;a1\r\n\t;c1\r\n\t;b1\r\nR2\r\nR3\r\n\t;a3\r\nR4\r\n\t;a4\r\n"},
      {"last command down stays", [](CommandModel& m, CustomFile& f) { MarkMoveDown(m, Cmd(f, 1, 2)); }, kFive},
      {"delete root 2", [](CommandModel& m, CustomFile& f) { MarkRootDeleted(m, Root(f, 2)); },
       "R0\r\n\t;a0\r\nR1\r\n\t;a1\r\n\t;b1\r\n\t;c1\r\nR3\r\n\t;a3\r\nR4\r\n\t;a4\r\n"},
      {"delete root 1 with its commands", [](CommandModel& m, CustomFile& f) { MarkRootDeleted(m, Root(f, 1)); },
       "R0\r\n\t;a0\r\nR2\r\nR3\r\n\t;a3\r\nR4\r\n\t;a4\r\n"},
      {"disable a command", [](CommandModel&, CustomFile& f) { SetItemDisabled(Cmd(f, 3, 0), true); },
       "R0\r\n\t;a0\r\nR1\r\n\t;a1\r\n\t;b1\r\n\t;c1\r\nR2\r\nR3\r\n\t;<d>a3\r\nR4\r\n\t;a4\r\n"},
      {"remove a command", [](CommandModel&, CustomFile& f) { RemoveCommand(Cmd(f, 1, 1)); },
       "R0\r\n\t;a0\r\nR1\r\n\t;a1\r\n\t;c1\r\nR2\r\nR3\r\n\t;a3\r\nR4\r\n\t;a4\r\n"},
      {"label edit", [](CommandModel&, CustomFile& f) { ApplyLabelEdit(Root(f, 2), "%&deleted%&x"); },
       "R0\r\n\t;a0\r\nR1\r\n\t;a1\r\n\t;b1\r\n\t;c1\r\n%&deleted%&x\r\nR3\r\n\t;a3\r\nR4\r\n\t;a4\r\n"},
  };
  for (const EditCase& c : cases) {
    // Each case reads into a model of its own, so marks set by one edit can't reach the next. f
    // refers into m, so m has to outlive every use of f.
    CommandModel m;
    CustomFile& f = m.File(0);
    ReadCustomFile(kFive, f);
    c.edit(m, f);
    EXPECT_EQ(WriteCustomFile(f), c.expected) << c.name;
  }
}

// The number in the new label is the file index followed by the slot. kFive takes slots 0 to 4, so
// file 1 gets "15" and file 2 gets "25".
TEST(Writer, AddRootTakesTheFirstFreeSlotOfEachFile) {
  const char* expected[] = {"<B>new item 05\r\n", "<B>new item 15\r\n", "<B>new item 25\r\n"};
  for (int file = 0; file < kCustomFiles; ++file) {
    CommandModel m;
    CustomFile& f = m.File(file);
    ReadCustomFile(kFive, f);
    EXPECT_EQ(WriteCustomFile(f, true), std::string(kFive) + expected[file]) << file;
  }
  CustomFile empty;
  // This file belongs to no model, so its index is set by hand; with slot 0 free it gives the
  // label number 20.
  empty.index = 2;
  EXPECT_EQ(WriteCustomFile(empty, true), "<B>new item 20\r\n");
  CustomFile full;
  std::string text;
  for (int r = 0; r < 16; ++r) text += "R" + std::to_string(r) + "\r\n";
  ReadCustomFile(text, full);
  EXPECT_EQ(WriteCustomFile(full, true), text);  // no free slot: no new root
}

// Bit 0 is bold, bit 1 italic and bit 2 disabled. Roots use capitals in the order B, I, D, and
// commands use small letters in the reverse order. Bits 5 (bold and disabled) gives "<B><D>Net"
// for a root but "\t;<d><b>AT" for a command.
TEST(Writer, TagsInTheirFixedOrder) {
  const char* rootTags[] = {"", "<B>", "<I>", "<B><I>", "<D>", "<B><D>", "<I><D>", "<B><I><D>"};
  const char* cmdTags[] = {"", "<b>", "<i>", "<i><b>", "<d>", "<d><b>", "<d><i>", "<d><i><b>"};
  for (int bits = 0; bits < 8; ++bits) {
    Item_Data d;
    d.bBold = bits & 1;
    d.bItalic = (bits >> 1) & 1;
    d.bDisabled = (bits >> 2) & 1;
    EXPECT_EQ(RootLine(d, "Net"), std::string(rootTags[bits]) + "Net\r\n");
    CommandNode c;
    c.data = d;
    c.data.bLeaf = 1;
    c.text = "AT";
    EXPECT_EQ(CommandLine(c), std::string("\t;") + cmdTags[bits] + "AT\r\n");
  }
}

// Each line feed becomes one <LF> token, and a CR vanishes wherever it stands, so "\r\n" inside a
// text also yields a single token. The CR LF at the end of the result is the line's own ending.
TEST(Writer, CarriageReturnsAreDroppedAndLineFeedsWrittenAsTokens) {
  CommandNode c;
  c.text = "AT\r+CMGS=1\r\ntext";
  EXPECT_EQ(CommandLine(c), "\t;AT+CMGS=1<LF>text\r\n");
  EXPECT_EQ(RootLine(Item_Data{}, "a\rb\nc"), "ab<LF>c\r\n");
}

TEST(Writer, LinesKeptAroundTheRootsAreWrittenBack) {
  // Two command lines come before any root, and eighteen roots are two more than the sixteen that
  // leave no free slot. All of it has to come back byte for byte, including the empty line and the
  // blanks around the trailing text.
  std::string text = "\t;<b>AT\r\n  ;before\r\n";
  for (int r = 0; r < 18; ++r) text += "<B>R" + std::to_string(r) + "\r\n\t;<b>AT" + std::to_string(r) + "\r\n";
  text += "\r\n  trailing text  \r\n";
  CustomFile f;
  ReadCustomFile(text, f);
  EXPECT_EQ(WriteCustomFile(f), text);
}

TEST(Writer, DefaultFiles) {
  EXPECT_EQ(DefaultCustomFile(0), "<B>File 0 Test 0\r\n\t;<b>AT\r\n\t;<b>AT+CGMM\r\n\t;<b>AT+CGMR\r\n\t;<b>AT+COPS?\r\n");
  // The first 19 bytes cover the root line, its CR LF and the tab that opens the first command,
  // enough to show that the file index goes into the label.
  EXPECT_EQ(DefaultCustomFile(2).substr(0, 19), "<B>File 2 Test 0\r\n\t");
}

// Random models within what the format can hold: a root label with no tag
// starts with neither a blank nor ";", no text starts with a tag it does not
// carry, and no text holds CR or LF.
class RandomModel {
 public:
  // The seed decides the whole model, so a failing seed can be run again. The distribution's
  // algorithm is left to the standard library, so another library may build a different model from
  // the same seed.
  explicit RandomModel(uint32_t seed) : m_rng(seed) {}

  // Builds nodes and slots by hand, without the reader, so the round trip has an independent
  // starting point. f.index must be set beforehand, because the nodes take their file number from
  // it.
  void Fill(CustomFile& f) {
    f.Clear();
    f.state = FileState::Loaded;
    // One model in four gets one to three lines ahead of the first root. Each has a ";" after its
    // blanks, so it can't pass for a root label.
    const int prelude = Pick(4) == 0 ? static_cast<int>(Pick(3)) + 1 : 0;
    for (int i = 0; i < prelude; ++i) f.prelude.push_back(Blanks() + ";" + Text(8));
    // Forced in one model of six, since lines can be left over after the roots only when every
    // slot is taken.
    const bool full = Pick(6) == 0;
    const int roots = full ? kRootSlots : static_cast<int>(Pick(kRootSlots + 1));
    for (int r = 0; r < roots; ++r) {
      auto node = std::make_unique<CommandNode>();
      // The tags are drawn before the text, because which texts are allowed depends on them.
      const unsigned bits = static_cast<unsigned>(Pick(8));
      node->text = Label(bits);
      SetBits(node->data, bits);
      node->data.SetFile(f.index);
      RootSlot& s = f.rootSlots[static_cast<size_t>(r)];
      s.used = true;
      s.label = s.saved = node->text;
      // A plain pointer to a node that f.roots will own. Moving the unique_ptr later doesn't move
      // the node, so the pointer stays good.
      s.root = node.get();
      const int kids = static_cast<int>(Pick(5));
      for (int c = 0; c < kids; ++c) {
        auto cmd = std::make_unique<CommandNode>();
        const unsigned cb = static_cast<unsigned>(Pick(8));
        cmd->text = CommandText(cb);
        SetBits(cmd->data, cb);
        cmd->data.bLeaf = 1;
        AppendCommand(*node, std::move(cmd));
      }
      f.roots.push_back(std::move(node));
    }
    if (full && Pick(2)) {
      // The first leftover line has to look like a root, not a command: a ";" line here would be
      // read as one more command of the last root.
      f.remainder.push_back(Blanks() + "Extra" + Text(5));
      const int more = static_cast<int>(Pick(4));
      for (int i = 0; i < more; ++i) f.remainder.push_back(Pick(3) ? "\t;" + Text(6) : Blanks());
    }
  }

 private:
  // Gives 0 to n - 1. n must be at least 1, as n - 1 would wrap round for 0.
  size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(m_rng); }
  // Uses the same masks that ReadTagPrefix reports, which lets StartsWithForeignTag compare the
  // two directly.
  static void SetBits(Item_Data& d, unsigned bits) {
    d.bBold = (bits & kTagBold) != 0;
    d.bItalic = (bits & kTagItalic) != 0;
    d.bDisabled = (bits & kTagDisabled) != 0;
  }
  std::string Blanks() { return std::string(Pick(3), " \t\v\f"[Pick(4)]); }
  // Any byte but CR and LF, tag-like pieces and blanks often.
  std::string Text(size_t maxLen) {
    static const char* pieces[] = {"<B>", "<i>", "<D>", "<b", "<X>", ";", " ", "\t", "#", "AT+CSQ", "%&deleted%&",
                                   "<CR>", "\xe9"};
    std::string s;
    // n counts pieces, not bytes: one step may add a single byte or the eleven of "%&deleted%&".
    // It can be 0, which gives an empty text.
    const size_t n = Pick(maxLen + 1);
    for (size_t i = 0; i < n; ++i) {
      if (Pick(3) == 0) {
        s += pieces[Pick(std::size(pieces))];
      } else {
        char c;
        // CR and LF are drawn again because the writer drops the one and turns the other into a
        // token, so the text read back would differ.
        do c = static_cast<char>(Pick(256));
        while (c == '\r' || c == '\n');
        s += c;
      }
    }
    return s;
  }
  // A text may start with a tag the item carries (a repeat ends the tag
  // prefix), never with one it does not carry.
  static bool StartsWithForeignTag(const std::string& s, unsigned bits) {
    unsigned first = 0;
    // Three bytes hold exactly one tag, so only the first is looked at. A command text "<i>x" on
    // an item that is just bold is refused: it would be read back as an italic item with the text
    // "x".
    ReadTagPrefix(std::string_view(s).substr(0, 3), first);
    return first != 0 && (first & bits) == 0;
  }
  std::string CommandText(unsigned bits) {
    for (;;) {
      std::string s = Text(12);
      if (!StartsWithForeignTag(s, bits)) return s;
    }
  }
  std::string Label(unsigned bits) {
    for (;;) {
      std::string s = Text(12);
      if (StartsWithForeignTag(s, bits)) continue;
      // Without a tag the label opens the line, so an empty one would leave an empty line and a
      // leading ";" would make it a command. With a tag in front, both are allowed.
      if (bits == 0) {
        if (s.empty()) continue;
        const char c = s[0];
        if (c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == ';') continue;
      }
      return s;
    }
  }
  std::mt19937 m_rng;
};

// An ASSERT here leaves just this helper, so the caller has to check for a fatal failure itself.
void ExpectSameContent(const CustomFile& a, const CustomFile& b, uint32_t seed) {
  ASSERT_EQ(a.prelude, b.prelude) << seed;
  ASSERT_EQ(a.remainder, b.remainder) << seed;
  ASSERT_EQ(a.UsedSlots(), b.UsedSlots()) << seed;
  for (int k = 0; k < kRootSlots; ++k) {
    const RootSlot& x = a.rootSlots[static_cast<size_t>(k)];
    const RootSlot& y = b.rootSlots[static_cast<size_t>(k)];
    ASSERT_EQ(x.used, y.used) << seed << " slot " << k;
    // Skipped before root is followed, as an unused slot has no root to compare.
    if (!x.used) continue;
    ASSERT_EQ(x.label, y.label) << seed << " slot " << k;
    const Item_Data& dx = x.root->data;
    const Item_Data& dy = y.root->data;
    ASSERT_EQ(std::tie(dx.bBold, dx.bItalic, dx.bDisabled), std::tie(dy.bBold, dy.bItalic, dy.bDisabled)) << seed;
    // Equal sizes are asserted first, which keeps the index into y's children in range below.
    ASSERT_EQ(x.root->children.size(), y.root->children.size()) << seed << " slot " << k;
    for (size_t c = 0; c < x.root->children.size(); ++c) {
      const CommandNode& cx = *x.root->children[c];
      const CommandNode& cy = *y.root->children[c];
      ASSERT_EQ(cx.text, cy.text) << seed;
      ASSERT_EQ(std::tie(cx.data.bBold, cx.data.bItalic, cx.data.bDisabled),
                std::tie(cy.data.bBold, cy.data.bItalic, cy.data.bDisabled))
          << seed;
    }
  }
}

TEST(Writer, ReadOfWriteGivesTheModelBack) {
  for (uint32_t seed = 1; seed <= 3000; ++seed) {
    RandomModel gen(seed);
    CustomFile model, back;
    model.index = back.index = static_cast<int>(seed % kCustomFiles);
    gen.Fill(model);
    const std::string bytes = WriteCustomFile(model);
    ReadCustomFile(bytes, back);
    ExpectSameContent(model, back, seed);
    if (HasFatalFailure()) return;
    // A second write must repeat the first byte for byte, which also covers fields that the
    // comparison above leaves out.
    ASSERT_EQ(WriteCustomFile(back), bytes) << seed;
  }
}

}  // namespace

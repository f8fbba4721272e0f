// The command-file readers: tags in every order and case, the base file's
// three levels, line ends, the 16-root limit and the lines kept around it.
#include <gtest/gtest.h>

#include "CommandFileReader.h"
#include "CommandFileWriter.h"
#include "CommandTokens.h"

namespace {

// Feeds file contents as strings to ReadCustomFile and ReadBaseFile and compares the resulting
// trees with what the text should give. ReadCustomFile fills a CustomFile owned by the caller with
// roots, their slots and the raw lines it keeps aside, while ReadBaseFile returns its roots
// directly. Tags spells an item's flags in the fixed order B, I, D, so the tables need not follow
// the order in the line. The last tests cover the conversion between control characters and their
// written tokens, and the comment check.
std::string Tags(const Item_Data& d) {
  return std::string(d.bBold ? "B" : "") + (d.bItalic ? "I" : "") + (d.bDisabled ? "D" : "");
}

// The line is given without its end, which the test adds; tags uses the order of Tags, not that of
// the line.
struct RootCase {
  const char* line;
  const char* tags;
  const char* label;
};

// Tags are taken from the front until something is no tag or has been seen before, and the rest
// becomes the label. In "<b><i><d><b>x" three are taken and "<b>x" remains.
TEST(CustomReader, RootTagsAreADistinctPrefixInAnyOrderAndCase) {
  const RootCase cases[] = {
      {"<B>Net", "B", "Net"},
      {"<d><B>Net", "BD", "Net"},
      {"<B><D>Net", "BD", "Net"},
      {"<b><d>Net", "BD", "Net"},
      {"<d><I><B>Net", "BID", "Net"},
      {"<i><b><D>Net", "BID", "Net"},
      {"<I>Net", "I", "Net"},
      {"<B><B>Net", "B", "<B>Net"},           // a repeated tag is text
      {"<b><i><d><b>x", "BID", "<b>x"},        // at most three
      {"Net<B>", "", "Net<B>"},                // only at the start
      {"<X>Net", "", "<X>Net"},
      {"<B", "", "<B"},
      {"   \t<b>  Net  ", "B", "  Net  "},     // leading blanks before the tags only
      {"<B>", "B", ""},                        // tags only: a root without a label
      {"My Commands", "", "My Commands"},
  };
  for (const RootCase& c : cases) {
    CustomFile f;
    ReadCustomFile(std::string(c.line) + "\r\n", f);
    // Must stop the test on failure, as roots[0] is dereferenced next.
    ASSERT_EQ(f.roots.size(), 1u) << c.line;
    const CommandNode& r = *f.roots[0];
    EXPECT_EQ(Tags(r.data), c.tags) << c.line;
    EXPECT_EQ(r.text, c.label) << c.line;
    // The label is held twice, in the node's text and in the root's slot, and both must be free of
    // the tags.
    EXPECT_EQ(f.rootSlots[0].label, c.label) << c.line;
    EXPECT_TRUE(f.rootSlots[0].used) << c.line;
    // The look is derived from the flags, so the font shown and the stored state must agree.
    EXPECT_EQ(r.look.bold, r.data.bBold != 0) << c.line;
    EXPECT_EQ(r.look.italic, r.data.bItalic != 0) << c.line;
  }
}

struct CommandCase {
  const char* line;
  const char* tags;
  const char* text;
};

// Blanks are dropped before the semicolon, but after it each character counts: tags must follow at
// once, and "  AT  " keeps its blanks. A text starting with # is still stored as a command.
TEST(CustomReader, CommandTagsAreADistinctPrefixAfterTheSemicolon) {
  const CommandCase cases[] = {
      {"\t;<b>AT", "B", "AT"},
      {";<d><b>AT", "BD", "AT"},
      {";<B><d>AT", "BD", "AT"},
      {";<i><d>AT", "ID", "AT"},
      {";<i><b>X", "BI", "X"},
      {";<d><i><b>X", "BID", "X"},            // the writer's three-tag form
      {";<D>AT", "D", "AT"},
      {";AT+<B>X", "", "AT+<B>X"},
      {";xyz<B>AT", "", "xyz<B>AT"},
      {";<b><b>AT", "B", "<b>AT"},
      {";  AT  ", "", "  AT  "},               // blanks after ";" and trailing blanks stay
      {";", "", ""},
      {"   ;#comment", "", "#comment"},
  };
  for (const CommandCase& c : cases) {
    CustomFile f;
    // The root line is needed, since a command ahead of any root goes to the prelude instead of
    // the tree.
    ReadCustomFile(std::string("Root\r\n") + c.line + "\r\n", f);
    ASSERT_EQ(f.roots.size(), 1u) << c.line;
    ASSERT_EQ(f.roots[0]->children.size(), 1u) << c.line;
    const CommandNode& cmd = *f.roots[0]->children[0];
    EXPECT_EQ(Tags(cmd.data), c.tags) << c.line;
    EXPECT_EQ(cmd.text, c.text) << c.line;
    EXPECT_TRUE(cmd.data.bLeaf);
    // Holds for untagged commands too, not just for bold or italic ones.
    EXPECT_TRUE(cmd.look.hasFont);
  }
}

TEST(CustomReader, RecordsFlagsAndColoursOfEachFile) {
  const std::string text = "<B>First\r\n\t;<b>AT\r\n\t;<d>AT+CSQ\r\n\t;<i>AT+CGMR\r\nSecond\r\n<D>Third\r\n";
  for (int file = 0; file < kCustomFiles; ++file) {
    CustomFile f;
    // Set before reading, because the reader takes the file number and the colour of the new nodes
    // from it.
    f.index = file;
    ReadCustomFile(text, f);
    ASSERT_EQ(f.roots.size(), 3u);
    const CommandNode& first = *f.roots[0];
    EXPECT_EQ(first.data.File(), file);
    EXPECT_TRUE(first.data.bFirstRoot);
    EXPECT_FALSE(first.data.bLastRoot);
    EXPECT_TRUE(f.roots[2]->data.bLastRoot);
    // The records point into the slots of this CustomFile, so the slots must stay where they are
    // for as long as the nodes are used.
    EXPECT_EQ(first.data.pRootLabel, &f.rootSlots[0].label);
    EXPECT_EQ(first.data.pRootSaved, &f.rootSlots[0].saved);
    EXPECT_EQ(f.rootSlots[0].root, &first);
    EXPECT_EQ(first.look.colour, kFileColour[file]);
    // Being disabled overrides the file's colour, for roots here and for commands below.
    EXPECT_EQ(f.roots[2]->look.colour, kColourDisabled);
    ASSERT_EQ(first.children.size(), 3u);
    EXPECT_TRUE(first.children[0]->data.bFirstChild);
    EXPECT_FALSE(first.children[0]->data.bLastChild);
    EXPECT_FALSE(first.children[1]->data.bFirstChild);
    EXPECT_TRUE(first.children[2]->data.bLastChild);
    EXPECT_EQ(first.children[1]->look.colour, kColourDisabled);
    EXPECT_EQ(first.children[2]->look.colour, kFileColour[file]);
    EXPECT_TRUE(first.children[2]->look.italic);
    EXPECT_EQ(first.children[0]->data.File(), file);
    EXPECT_EQ(first.children[0]->parent, &first);
  }
}

TEST(CustomReader, LfOnlyAndCrLfFilesReadTheSame) {
  const std::string lf = "<B>Root\n\t;<b>AT\n\t;AT+CSQ  \nLast\n\t;AT+COPS?";  // no end on the last line
  std::string crlf;
  // Both branches must be std::string for the conditional to have one type; each LF becomes CR LF
  // and the other characters are copied.
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  CustomFile a, b;
  ReadCustomFile(lf, a);
  ReadCustomFile(crlf, b);
  ASSERT_EQ(a.roots.size(), 2u);
  ASSERT_EQ(b.roots.size(), 2u);
  for (size_t r = 0; r < 2; ++r) {
    EXPECT_EQ(a.roots[r]->text, b.roots[r]->text);
    ASSERT_EQ(a.roots[r]->children.size(), b.roots[r]->children.size());
    for (size_t c = 0; c < a.roots[r]->children.size(); ++c)
      EXPECT_EQ(a.roots[r]->children[c]->text, b.roots[r]->children[c]->text);
  }
  // The two trailing blanks belong to the command and survive both kinds of line end.
  EXPECT_EQ(a.roots[0]->children[1]->text, "AT+CSQ  ");
  EXPECT_EQ(a.roots[1]->children[0]->text, "AT+COPS?");  // every character of the last line
}

// Blank lines before the first root, or between a root and its commands, neither create items nor
// cut the commands off from their root.
TEST(CustomReader, BlankLinesAreSkipped) {
  CustomFile f;
  ReadCustomFile("\r\n   \r\n\t\r\nRO\r\n\r\n\t;AT\r\n", f);
  ASSERT_EQ(f.roots.size(), 1u);
  EXPECT_EQ(f.rootSlots[0].label, "RO");  // the first root still takes slot 0
  ASSERT_EQ(f.roots[0]->children.size(), 1u);
  EXPECT_EQ(f.roots[0]->children[0]->text, "AT");
}

// Files saved with CR alone as line end keep their structure, in both
// readers, and a save writes them back line by line.
TEST(CustomReader, ALoneCrEndsALine) {
  const std::string cr = "<B>Root\r\t;<b>AT\r\t;AT+CSQ\r\rLast\r\t;ATI";
  CustomFile f;
  ReadCustomFile(cr, f);
  ASSERT_EQ(f.roots.size(), 2u);
  EXPECT_EQ(f.rootSlots[0].label, "Root");
  ASSERT_EQ(f.roots[0]->children.size(), 2u);
  EXPECT_EQ(f.roots[0]->children[1]->text, "AT+CSQ");
  EXPECT_EQ(f.rootSlots[1].label, "Last");
  ASSERT_EQ(f.roots[1]->children.size(), 1u);
  // Saving writes CR LF whatever the file used before, and the empty line between the two roots is
  // not written back.
  EXPECT_EQ(WriteCustomFile(f), "<B>Root\r\n\t;<b>AT\r\n\t;AT+CSQ\r\nLast\r\n\t;ATI\r\n");

  // Mixed ends: CR CR LF is a line and an empty one.
  ReadCustomFile("A\r\r\n\t;X\nB\r\n\t;Y", f);
  // The first CR ends "A" and the following CR LF is an empty line, which is skipped, so X still
  // belongs to A.
  ASSERT_EQ(f.roots.size(), 2u);
  EXPECT_EQ(f.roots[0]->children[0]->text, "X");
  EXPECT_EQ(f.roots[1]->children[0]->text, "Y");

  const auto base = ReadBaseFile("Base\r;Group\r;;AT+CSQ\r;;ATI\r");
  ASSERT_EQ(base.size(), 1u);
  ASSERT_EQ(base[0]->children.size(), 1u);
  ASSERT_EQ(base[0]->children[0]->children.size(), 2u);
  EXPECT_EQ(base[0]->children[0]->children[1]->text, "ATI");
}

// The limit counts roots, not lines. From the seventeenth root on, lines are stored untouched in
// remainder, commands with their tabs included, so they never become nodes.
TEST(CustomReader, TwentyRootsKeepSixteenAndTheRestAsWritten) {
  std::string text;
  for (int r = 0; r < 20; ++r) text += "Root" + std::to_string(r) + "\r\n\t;AT" + std::to_string(r) + "\r\n";
  text += "\r\n";
  CustomFile f;
  ReadCustomFile(text, f);
  ASSERT_EQ(f.roots.size(), 16u);
  EXPECT_EQ(f.UsedSlots(), 16);
  EXPECT_EQ(f.rootSlots[15].label, "Root15");
  // The last-root flag goes to the last root kept, index 15, and not to the last one in the text.
  EXPECT_TRUE(f.roots[15]->data.bLastRoot);
  EXPECT_EQ(f.roots[15]->children[0]->text, "AT15");
  const std::vector<std::string> rest = {"Root16", "\t;AT16", "Root17", "\t;AT17", "Root18",
                                         "\t;AT18", "Root19", "\t;AT19", ""};
  // Past the limit even an empty line is kept. The final "" is the extra blank line of the text;
  // the line end that closes it adds no further entry.
  EXPECT_EQ(f.remainder, rest);
  // With all sixteen slots in use, -1 stands for no free slot.
  EXPECT_EQ(f.FirstFreeSlot(), -1);
}

TEST(CustomReader, CommandsBeforeTheFirstRootStayInTheirFile) {
  CustomFile f;
  ReadCustomFile("\t;<b>AT\r\n  ;ATI\r\n<B>Root\r\n\t;AT+CSQ\r\n", f);
  // Stored raw, with leading blanks and tags and without the line end.
  EXPECT_EQ(f.prelude, (std::vector<std::string>{"\t;<b>AT", "  ;ATI"}));
  ASSERT_EQ(f.roots.size(), 1u);
  EXPECT_EQ(f.rootSlots[0].label, "Root");
  EXPECT_EQ(f.roots[0]->children.size(), 1u);
}

// An empty label does not mean a free slot: the used flag decides, which is why the first free
// slot is 2 and not 0.
TEST(CustomReader, TagsOnlyRootKeepsItsSlotAndItsCommands) {
  CustomFile f;
  ReadCustomFile("<B>\r\n\t;AT\r\nNext\r\n", f);
  ASSERT_EQ(f.roots.size(), 2u);
  EXPECT_TRUE(f.rootSlots[0].used);
  EXPECT_EQ(f.rootSlots[0].label, "");
  EXPECT_EQ(f.roots[0]->children.size(), 1u);
  EXPECT_EQ(f.rootSlots[1].label, "Next");
  EXPECT_EQ(f.FirstFreeSlot(), 2);
}

TEST(CustomReader, ReadingAgainReplacesTheOldContents) {
  CustomFile f;
  // Leaves a prelude line and a second used slot behind, so that the next read has something to
  // clear.
  ReadCustomFile(";x\r\nA\r\nB\r\n", f);
  ReadCustomFile("C\r\n", f);
  EXPECT_EQ(f.roots.size(), 1u);
  EXPECT_TRUE(f.prelude.empty());
  EXPECT_FALSE(f.rootSlots[1].used);
  EXPECT_EQ(f.state, FileState::Loaded);
}

struct BaseCase {
  const char* line;  // under "Root\r\n;Group\r\n" for ";" and ";;" lines
  const char* tags;  // B, I, D as shown (bold state, italic font, disabled)
  const char* text;
};

// Each level has its own tags: roots take no italic tag, and at root and group level a bold tag
// after the disabled one is text, so ";<D><B>G" gives "<B>G".
TEST(BaseReader, TagsOnlyAtTheStart) {
  const BaseCase cases[] = {
      {"<b><d>R", "BD", "R"},
      {"<B>R", "B", "R"},
      {"<D>R", "BD", "R"},          // roots are always bold
      {"<D><B>R", "BD", "<B>R"},
      {"<I>R", "B", "<I>R"},        // roots have no italic tag
      {";<B><D>G", "BD", "G"},
      {";<I><d>G", "ID", "G"},
      {";<D><B>G", "D", "<B>G"},
      {";<d>G", "D", "G"},
      {";G", "", "G"},
      {";;<b>C", "B", "C"},
      {";;<i><D>C", "ID", "C"},
      {";;<d>C", "D", "C"},
      {";;C<B>", "", "C<B>"},
  };
  for (const BaseCase& c : cases) {
    const std::string line = c.line;
    // The test for ";;" must come first, since such a line also begins with ";" and would
    // otherwise count as level 1.
    const int level = line.rfind(";;", 0) == 0 ? 2 : line[0] == ';' ? 1 : 0;
    // Puts the needed parents above the line: a ";" line gets a root, a ";;" line a root and a
    // group, so n can walk down exactly level steps.
    const std::string text = (level >= 1 ? "Root\r\n" : "") + std::string(level == 2 ? ";Group\r\n" : "") + line;
    auto roots = ReadBaseFile(text);
    ASSERT_EQ(roots.size(), 1u) << c.line;
    const CommandNode* n = roots[0].get();
    if (level >= 1) n = n->children.at(0).get();
    if (level == 2) n = n->children.at(0).get();
    // Bold and italic come from the look here and not from the flags that Tags reads; the disabled
    // mark still comes from the record.
    const std::string shown =
        std::string(n->look.bold ? "B" : "") + (n->look.italic ? "I" : "") + (n->data.bDisabled ? "D" : "");
    EXPECT_EQ(shown, c.tags) << c.line;
    EXPECT_EQ(n->text, c.text) << c.line;
    EXPECT_EQ(n->look.colour, n->data.bDisabled ? kColourDisabled : kColourBlack) << c.line;
    EXPECT_TRUE(n->data.bBase);
    EXPECT_EQ(n->data.bBaseRoot != 0, level == 0) << c.line;
    EXPECT_EQ(n->data.bLeaf != 0, level == 2) << c.line;
    // Base items belong to no custom file, which File() reports as -1.
    EXPECT_EQ(n->data.File(), -1);
  }
}

// Mixes CR LF with LF and puts blanks before one command; neither changes the level, which the
// number of semicolons decides. The pause in brackets stays part of the text.
TEST(BaseReader, ThreeLevelsInFileOrder) {
  const std::string text =
      "<B>Network\r\n"
      ";Registration\r\n"
      ";;AT+CREG?\r\n"
      "  ;;AT+COPS?\r\n"
      ";Signal [500ms]\r\n"
      ";;AT+CSQ\r\n"
      "\r\n"
      "SMS\n"
      ";;AT+CMGF=1\n"      // before any group: under the root itself
      ";Read\n"
      ";;AT+CMGL\n";
  auto roots = ReadBaseFile(text);
  ASSERT_EQ(roots.size(), 2u);
  const CommandNode& net = *roots[0];
  EXPECT_EQ(net.text, "Network");
  ASSERT_EQ(net.children.size(), 2u);
  EXPECT_EQ(net.children[0]->text, "Registration");
  ASSERT_EQ(net.children[0]->children.size(), 2u);
  EXPECT_EQ(net.children[0]->children[1]->text, "AT+COPS?");
  EXPECT_EQ(net.children[1]->text, "Signal [500ms]");
  EXPECT_EQ(net.children[1]->children[0]->text, "AT+CSQ");
  const CommandNode& sms = *roots[1];
  EXPECT_EQ(sms.text, "SMS");
  // The command and the group are siblings in file order. A new root ends the group of the
  // previous one, so AT+CMGF=1 does not land under "Signal [500ms]".
  ASSERT_EQ(sms.children.size(), 2u);
  EXPECT_EQ(sms.children[0]->text, "AT+CMGF=1");
  // bLeaf marks it as a command although it stands at the level where groups usually are.
  EXPECT_TRUE(sms.children[0]->data.bLeaf);
  EXPECT_EQ(sms.children[1]->children[0]->text, "AT+CMGL");
  EXPECT_EQ(sms.children[1]->children[0]->parent, sms.children[1].get());
}

// Nothing is dropped for want of a root, so the returned list can hold commands and groups. ATI
// follows the group and goes beneath it.
TEST(BaseReader, GroupsAndCommandsBeforeAnyRootStandAtTheTop) {
  auto roots = ReadBaseFile(";;AT\r\n;Group\r\n;;ATI\r\n");
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_EQ(roots[0]->text, "AT");
  EXPECT_EQ(roots[1]->text, "Group");
  EXPECT_EQ(roots[1]->children.at(0)->text, "ATI");
}

// Tokens are recognised all in upper case or all in lower case. One expected literal is split
// after \x1b because a hex escape would otherwise swallow the following b.
TEST(Tokens, TreeTextAndCommandLineBytes) {
  struct Case {
    const char* tree;
    const char* line;
  } cases[] = {
      {"AT+CMGS=\"1\"<CR>text<CTRL-Z>", "AT+CMGS=\"1\"\rtext\x1a"},
      {"a<esc>b<lf>c<cr>d<ctrl-z>", "a\x1b" "b\nc\rd\x1a"},
      {"<Cr><Esc><Ctrl-Z><Lf>", "<Cr><Esc><Ctrl-Z><Lf>"},  // mixed case stays text
      {"AT", "AT"},
  };
  for (const Case& c : cases) EXPECT_EQ(TreeToCommandLine(c.tree), c.line) << c.tree;
  bool had = false;
  // The way back writes upper-case tokens for CR, LF, Ctrl-Z and Esc; the byte \x03 has no token
  // and passes through as it is.
  EXPECT_EQ(CommandLineToTree("AT\r\n\x1a\x1b\x03", &had), "AT<CR><LF><CTRL-Z><ESC>\x03");
  EXPECT_TRUE(had);
  // had is still true from the call above, so this also shows that the function clears it when
  // nothing was replaced.
  EXPECT_EQ(CommandLineToTree("ATI", &had), "ATI");
  EXPECT_FALSE(had);
}

// The hash must be the first character after blanks or tabs; empty and all-blank texts are not
// comments.
TEST(Tokens, CommentsStartWithAHashAfterBlanks) {
  EXPECT_TRUE(IsCommentText("#AT"));
  EXPECT_TRUE(IsCommentText("  \t#AT"));
  EXPECT_FALSE(IsCommentText("AT#CMD"));
  EXPECT_FALSE(IsCommentText(""));
  EXPECT_FALSE(IsCommentText("   "));
}

}  // namespace

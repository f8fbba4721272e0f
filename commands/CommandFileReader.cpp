#include "CommandFileReader.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view TrimLeft(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  return s.substr(i);
}

// The tag at the start of s ("<B>", "<b>", ...), 0 for none.
unsigned TagAt(std::string_view s) {
  if (s.size() < 3 || s[0] != '<' || s[2] != '>') return 0;
  switch (s[1]) {
    case 'B': case 'b': return kTagBold;
    case 'I': case 'i': return kTagItalic;
    case 'D': case 'd': return kTagDisabled;
    default: return 0;
  }
}

void SetLook(CommandNode& n, int32_t colour, bool italic, bool bold) {
  n.look.colour = n.data.bDisabled ? kColourDisabled : colour;
  n.look.hasFont = true;
  n.look.italic = italic;
  n.look.bold = bold;
}

// Calls f for each line: CR LF, LF and a lone CR each end one (files saved
// with old Mac line ends have CR alone). A piece after the last line end is
// a line unless it is empty. No line holds a CR or an LF.
template <class F>
void ForEachLine(std::string_view text, F&& f) {
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      f(text.substr(start));
      return;
    }
    f(text.substr(start, end - start));
    start = end + 1;
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
}

}  // namespace

size_t ReadTagPrefix(std::string_view s, unsigned& bits) {
  size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    const unsigned tag = TagAt(s.substr(at));
    if (!tag || (bits & tag)) break;
    bits |= tag;
    at += 3;
  }
  return at;
}

void ReadCustomFile(std::string_view bytes, CustomFile& file) {
  file.Clear();
  file.state = FileState::Loaded;
  const int f = file.index;
  const int32_t colour = kFileColour[f];
  int roots = 0;
  CommandNode* root = nullptr;
  bool inRemainder = false;
  ForEachLine(bytes, [&](std::string_view line) {
    if (inRemainder) {
      file.remainder.emplace_back(line);
      return;
    }
    const std::string_view t = TrimLeft(line);
    if (t.empty()) return;
    if (t.front() == ';') {
      if (!root) {
        // Before the file's first root: kept as written, belongs to no root.
        file.prelude.emplace_back(line);
        return;
      }
      auto cmd = std::make_unique<CommandNode>();
      unsigned bits = 0;
      const size_t cut = 1 + ReadTagPrefix(t.substr(1), bits);
      cmd->text.assign(t.substr(cut));
      cmd->data.bLeaf = 1;
      cmd->data.bDisabled = (bits & kTagDisabled) != 0;
      cmd->data.bItalic = (bits & kTagItalic) != 0;
      cmd->data.bBold = (bits & kTagBold) != 0;
      cmd->data.SetFile(f);
      SetLook(*cmd, colour, cmd->data.bItalic, cmd->data.bBold);
      AppendCommand(*root, std::move(cmd));
      return;
    }
    if (roots == kRootSlots) {
      // The 17th root line and everything after it: kept, not shown.
      inRemainder = true;
      file.remainder.emplace_back(line);
      return;
    }
    auto node = std::make_unique<CommandNode>();
    unsigned bits = 0;
    const size_t cut = ReadTagPrefix(t, bits);
    node->text.assign(t.substr(cut));
    node->data.bDisabled = (bits & kTagDisabled) != 0;
    node->data.bItalic = (bits & kTagItalic) != 0;
    node->data.bBold = (bits & kTagBold) != 0;
    node->data.SetFile(f);
    node->data.bFirstRoot = roots == 0;
    SetLook(*node, colour, node->data.bItalic, node->data.bBold);
    RootSlot& slot = file.rootSlots[static_cast<size_t>(roots)];
    slot.used = true;
    slot.label = node->text;
    slot.saved = node->text;
    slot.root = node.get();
    node->data.pRootLabel = &slot.label;
    node->data.pRootSaved = &slot.saved;
    root = node.get();
    file.roots.push_back(std::move(node));
    ++roots;
  });
  if (!file.roots.empty()) file.roots.back()->data.bLastRoot = 1;
}

namespace {

// Tags of a base line after its prefix of `semis` semicolons: only at the
// start, bold or italic first and a disabled tag right after it, or a
// disabled tag alone. Roots know no italic tag.
void ReadBaseTags(std::string_view t, size_t semis, CommandNode& n, bool& bold, bool& italic) {
  const std::string_view r = t.substr(semis);
  const unsigned first = TagAt(r);
  size_t cut = 0;
  bold = italic = false;
  if (first == kTagBold || (first == kTagItalic && semis > 0)) {
    (first == kTagBold ? bold : italic) = true;
    cut = 3;
    if (TagAt(r.substr(3)) == kTagDisabled) {
      n.data.bDisabled = 1;
      cut = 6;
    }
  } else if (first == kTagDisabled) {
    n.data.bDisabled = 1;
    cut = 3;
  }
  n.text.assign(r.substr(cut));
}

}  // namespace

std::vector<std::unique_ptr<CommandNode>> ReadBaseFile(std::string_view bytes) {
  std::vector<std::unique_ptr<CommandNode>> top;
  CommandNode* root = nullptr;
  CommandNode* group = nullptr;
  ForEachLine(bytes, [&](std::string_view line) {
    const std::string_view t = TrimLeft(line);
    if (t.empty()) return;
    auto n = std::make_unique<CommandNode>();
    n->data.bBase = 1;
    bool bold = false, italic = false;
    if (t.size() >= 2 && t[0] == ';' && t[1] == ';') {
      n->data.bLeaf = 1;
      ReadBaseTags(t, 2, *n, bold, italic);
      SetLook(*n, kColourBlack, italic, bold);
      // A command before any group of its root goes under the root itself.
      CommandNode* parent = group ? group : root;
      if (parent)
        parent->AddChild(std::move(n));
      else
        top.push_back(std::move(n));
    } else if (t[0] == ';') {
      ReadBaseTags(t, 1, *n, bold, italic);
      SetLook(*n, kColourBlack, italic, bold);
      if (root) {
        group = root->AddChild(std::move(n));
      } else {
        group = n.get();
        top.push_back(std::move(n));
      }
    } else {
      n->data.bBaseRoot = 1;
      ReadBaseTags(t, 0, *n, bold, italic);
      SetLook(*n, kColourBlack, false, true);  // base roots are always bold
      root = n.get();
      group = nullptr;
      top.push_back(std::move(n));
    }
  });
  return top;
}

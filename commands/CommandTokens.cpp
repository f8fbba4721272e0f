/*
 * Translates control bytes to and from their written tokens through one shared table, so a
 * lower-case "<cr>" sent out as CR comes back as "<CR>".
 */
#include "CommandTokens.h"

namespace {

struct Token {
  std::string_view upper, lower;
  char byte;
};
constexpr Token kTokens[] = {
    {"<CTRL-Z>", "<ctrl-z>", '\x1a'},
    {"<ESC>", "<esc>", '\x1b'},
    {"<CR>", "<cr>", '\r'},
    {"<LF>", "<lf>", '\n'},
};

void ReplaceAll(std::string& s, std::string_view from, char to) {
  size_t at = 0;
  while ((at = s.find(from, at)) != std::string::npos) {
    s.replace(at, from.size(), 1, to);
    // Steps past the byte just written; it occurs in no token, so a replacement never forms a new
    // one: "<C<CR>R>" ends as "<C", CR, "R>".
    ++at;
  }
}

}  // namespace

std::string TreeToCommandLine(std::string_view text) {
  std::string s(text);
  // Every token starts with "<", so other texts skip the eight passes.
  if (s.find('<') == std::string::npos) return s;
  for (const Token& t : kTokens) ReplaceAll(s, t.upper, t.byte);
  for (const Token& t : kTokens) ReplaceAll(s, t.lower, t.byte);
  return s;
}

std::string CommandLineToTree(std::string_view bytes, bool* hadControl) {
  std::string out;
  out.reserve(bytes.size());
  bool any = false;
  for (char c : bytes) {
    const Token* hit = nullptr;
    for (const Token& t : kTokens)
      if (c == t.byte) hit = &t;
    if (hit) {
      out += hit->upper;
      any = true;
    } else {
      out += c;
    }
  }
  if (hadControl) *hadControl = any;
  return out;
}

bool IsCommentText(std::string_view text) {
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f') continue;
    return c == '#';
  }
  // Empty or all-blank text is no comment.
  return false;
}

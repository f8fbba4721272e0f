#pragma once
// The control tokens of command texts in the tree and the command files, and
// the comment rule.

#include <string>
#include <string_view>

// Tree text to command-line bytes: "<CTRL-Z>", "<ESC>", "<CR>", "<LF>" become
// 0x1A, ESC, CR and LF, then their lower-case forms do; mixed case stays text.
std::string TreeToCommandLine(std::string_view text);

// Command-line bytes to tree text: 0x1A, ESC, CR and LF become the upper-case
// tokens; other bytes stay. hadControl tells whether any was replaced.
std::string CommandLineToTree(std::string_view bytes, bool* hadControl = nullptr);

// A text whose first character after white space is "#" is a comment: never
// copied into the command line, never sent.
bool IsCommentText(std::string_view text);

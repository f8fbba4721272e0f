#pragma once
// Readers of the command files. Custom file: roots and their commands, at
// most 16 roots kept as roots; base file: roots, groups and commands. Both
// take the whole file's bytes; CR LF, LF and a lone CR each end a line, so
// the three kinds of files read the same.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "CommandModel.h"

// Tag bits.
inline constexpr unsigned kTagBold = 1, kTagItalic = 2, kTagDisabled = 4;

// A prefix of up to three distinct tags "<B>", "<I>", "<D>" in any order and
// letter case; returns the characters taken and sets bits. A tag that repeats
// one already read ends the prefix ("<B><B>x" is bold "<B>x").
size_t ReadTagPrefix(std::string_view s, unsigned& bits);

// Fills file (its index set, its old contents dropped) from the bytes of its
// file and marks it Loaded. Records point at the file's slots.
void ReadCustomFile(std::string_view bytes, CustomFile& file);

// The base file's items as top-level nodes.
std::vector<std::unique_ptr<CommandNode>> ReadBaseFile(std::string_view bytes);

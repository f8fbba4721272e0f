#pragma once
// The custom-file writer: one custom file of the model as the bytes of the
// whole file, lines ended by CR LF. It applies the edit markers of the file's
// slots and commands (deleted roots left out, marked roots and commands
// written after the next one) without changing the model; the callers reload
// after a save that carried markers.

#include <string>
#include <string_view>

#include "CommandModel.h"

// Root line: "<B>", "<I>", "<D>" as set, the label, CR LF.
std::string RootLine(const Item_Data& d, std::string_view label);
// Command line: TAB, ";", "<d>", "<i>", "<b>" as set, the text without CR and
// with every LF as "<LF>", CR LF.
std::string CommandLine(const CommandNode& cmd);

// The whole file. With addRoot, the first free slot gets the root
// "<B>new item " + 16 x file + slot in two upper-case hexadecimal digits.
std::string WriteCustomFile(const CustomFile& file, bool addRoot = false);

// What a missing custom file is created with.
std::string DefaultCustomFile(int file);

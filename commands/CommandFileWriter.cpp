#include "CommandFileWriter.h"

#include <cstdio>

namespace {

// Text of one line: a CR or an LF would end the line on reading, so the one
// is dropped (as it always was) and the other written as its token.
void AppendLineText(std::string& out, std::string_view text) {
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n')
      out += "<LF>";
    else
      out += c;
  }
}

void WriteCommands(std::string& out, const CommandNode& root) {
  std::string held;  // a command marked to go after the next one
  bool holding = false;
  for (const auto& child : root.children) {
    const std::string line = CommandLine(*child);
    if (child->moveLeafDown && !holding) {
      held = line;
      holding = true;
      continue;
    }
    out += line;
    if (holding) {
      out += held;
      holding = false;
    }
  }
  if (holding) out += held;  // the marked command was the last: it stays last
}

void WriteRoot(std::string& out, const RootSlot& slot) {
  out += RootLine(slot.root ? slot.root->data : Item_Data{}, slot.label);
  if (slot.root) WriteCommands(out, *slot.root);
}

}  // namespace

std::string RootLine(const Item_Data& d, std::string_view label) {
  std::string out;
  if (d.bBold) out += "<B>";
  if (d.bItalic) out += "<I>";
  if (d.bDisabled) out += "<D>";
  AppendLineText(out, label);
  out += "\r\n";
  return out;
}

std::string CommandLine(const CommandNode& cmd) {
  std::string out = "\t;";
  if (cmd.data.bDisabled) out += "<d>";
  if (cmd.data.bItalic) out += "<i>";
  if (cmd.data.bBold) out += "<b>";
  AppendLineText(out, cmd.text);
  out += "\r\n";
  return out;
}

std::string WriteCustomFile(const CustomFile& file, bool addRoot) {
  std::string out;
  for (const std::string& line : file.prelude) {
    out += line;
    out += "\r\n";
  }
  int aside = -1;  // a root marked to go after the next one
  for (int k = 0; k < kRootSlots; ++k) {
    const RootSlot& slot = file.rootSlots[static_cast<size_t>(k)];
    if (!slot.used) {
      if (addRoot) {
        char line[32];
        std::snprintf(line, sizeof line, "<B>new item %02X\r\n", 16 * file.index + k);
        out += line;
        addRoot = false;
      }
      continue;
    }
    if (slot.mark == SlotMark::Deleted) continue;
    if (slot.mark == SlotMark::MoveDown && aside < 0) {
      aside = k;
      continue;
    }
    WriteRoot(out, slot);
    if (aside >= 0) {
      WriteRoot(out, file.rootSlots[static_cast<size_t>(aside)]);
      aside = -1;
    }
  }
  if (aside >= 0) WriteRoot(out, file.rootSlots[static_cast<size_t>(aside)]);  // was the last: stays last
  for (const std::string& line : file.remainder) {
    out += line;
    out += "\r\n";
  }
  return out;
}

std::string DefaultCustomFile(int file) {
  std::string out = "<B>File " + std::to_string(file) + " Test 0\r\n";
  for (const char* cmd : {"AT", "AT+CGMM", "AT+CGMR", "AT+COPS?"}) {
    out += "\t;<b>";
    out += cmd;
    out += "\r\n";
  }
  return out;
}

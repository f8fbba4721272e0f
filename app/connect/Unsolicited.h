#pragma once
// Unsolicited result codes: lines a module sends on its own, also in the
// middle of an exchange (between a command's echo and its answer, between
// two lines of one answer). The readers that take a value at a place in an
// answer pass over them.

#include <string>
#include <string_view>

// How many lines the unsolicited result that begins with this line takes:
// 2 for a message or report shown at once, which brings its own PDU line
// ("+CMT: ,23" then the PDU), 1 for any other ("RING", "+CMTI: \"SM\",3",
// "+CREG: 1", "+CLIP: \"0612\",129", ...), 0 for a line that is none. The
// line is taken without its line end.
int UnsolicitedResultLines(std::string_view line);

// The text without its unsolicited result lines (each with its line end).
std::string WithoutUnsolicitedLines(std::string_view text);

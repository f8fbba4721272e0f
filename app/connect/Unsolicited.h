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
// line is taken without its line end. numericResult: the module sends
// numeric result codes (ATV0) and the line ended with a CR alone, as a
// result code does there, so "2" is RING ("+CGMR: 2\r\n" is a value).
int UnsolicitedResultLines(std::string_view line, bool numericResult = false);

// The line that ends at text[end] ends with a CR alone, not CR LF.
bool EndsWithLoneCr(std::string_view text, size_t end);

// The text without its unsolicited result lines (each with its line end).
std::string WithoutUnsolicitedLines(std::string_view text, bool numeric = false);

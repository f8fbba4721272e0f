#pragma once
// Small text rules shared by the analyzer's parsers. Answers are read back
// from the oldest unread byte after a wait, so they begin with the module's
// echo of the command and the answer's own CR LF: the answer line of a
// command of n bytes (its CR included) stands at offset n + 2.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace analyzer {

inline constexpr const char* kNone = "- - -";

// The answer line at offset (up to its CR LF, or the end of the read) when it
// begins with prefix; nullopt for an answer in another form (echo off, an
// error, an unsolicited line in between).
std::optional<std::string_view> LineAt(std::string_view read, size_t offset, std::string_view prefix);

// The line that answers command (as written, CR included): the line right
// after the command's last echo in the read and the answer's CR LF. What
// came before that echo (the late answer of an earlier command) is no
// answer to it. nullopt without the echo.
std::optional<std::string_view> AnswerLine(std::string_view read, std::string_view command,
                                           std::string_view prefix);

std::string_view TrimBlanks(std::string_view s);

// A whole decimal integer, blanks around it allowed; nullopt for anything
// else (an empty field, "1a", a number too large for an int).
std::optional<int> WholeInt(std::string_view s);

// The leading decimal number of a text as C's atoi reads it: blanks skipped,
// an optional sign, digits up to the first other character; no digits gives
// 0. Clamped to the range of an int.
int LeadingInt(std::string_view s);

// Every "dbm" written as "dBm".
std::string FixDbm(std::string_view s);

// The comma-separated fields of an answer's parameters. A field that begins
// with a double quote runs to the quote that is followed (after blanks) by a
// comma, a closing parenthesis or the end, so names that hold commas,
// parentheses or quotes stay whole. quoted tells which fields were quoted.
struct Field {
  std::string text;
  bool quoted = false;
};
std::vector<Field> SplitFields(std::string_view params);

}  // namespace analyzer

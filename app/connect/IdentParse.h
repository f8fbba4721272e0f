#pragma once
// The text rules of module identification, as pure functions over the bytes
// of one answer (at most 1023 bytes, starting with the module's echo of the
// command). The answer buffer of the exchange is a C string, so every rule
// first stops at a zero byte.

#include <optional>
#include <string>
#include <string_view>

namespace ident {

// The answer up to its first zero byte.
std::string_view AsText(std::string_view answer);

// The text that starts at textAt and ends at the first CR LF found from
// cutFrom on (or at the end). Empty when the answer is shorter.
std::string Slice(std::string_view answer, size_t cutFrom, size_t textAt);

// From the first CR LF at or after offset to the end; empty when none.
std::string_view TailFromLineEnd(std::string_view answer, size_t offset);

// Where the step's text starts in an answer read with echo: offset counted
// from the last echo of command (FindOwnEcho), so that bytes before the echo
// (an unsolicited line, the cut end of an earlier answer) do not move it, then past
// unsolicited results that came between the echo and the answer (numeric:
// also RING's digit, "AT+CGSN\r2\r..."). Without the echo in the answer,
// offset as it is.
size_t AnswerOffset(std::string_view answer, std::string_view command, size_t offset,
                    bool numeric = false);

// The text past the unsolicited result lines it begins with, and past the
// line ends before its first other line.
std::string_view PastUnsolicitedLines(std::string_view text, bool numeric = false);

// The line at offset with the step's prefix skipped: the prefix and the one
// character after it; then, only after a skipped prefix, a leading double
// quote is skipped and the text cut at the next one. prefixExtra is the
// number of characters skipped after the prefix (1, or 0 for "+YLC:").
// A final result code alone, with or without the prefix, gives an empty
// text (so do the rules below); numeric: the module sends numeric result
// codes (ATV0).
std::string PrefixedText(std::string_view answer, size_t offset, std::string_view prefix,
                         bool numeric = false, size_t prefixExtra = 1);

// A final result code alone, blanks and line ends around it allowed: "OK",
// "ERROR", "+CME ERROR: <err>", "+CMS ERROR: <err>", and with numeric
// results the digit of a final result: 0 OK, 1 CONNECT, 3 NO CARRIER,
// 4 ERROR, 6 NO DIALTONE, 7 BUSY, 8 NO ANSWER (2 RING is no final result).
// What a module answers in place of a value, so it is never taken for one.
// With verbose results a digit alone is information text, as any other.
bool IsFinalResultCode(std::string_view text, bool numeric = false);

// The one rule for a value read from a module: a text whose lines are all
// empty, final result codes or unsolicited result codes ("RING", "+CREG: 1",
// numeric "2\r") carries no value, wherever the text was taken from (alone, or
// after the command's tag). Every identity and analyzer field uses it.
bool IsNoValue(std::string_view text, bool numeric = false);

// The +YLC state of an answer: 0, 1, or none.
std::optional<int> ParseYlc(std::string_view answer, size_t offset);

// Model answer with echo: prefix "+CGMM:" and the model-list rule.
std::string ParseModel(std::string_view answer, size_t offset, bool numeric = false);

// Firmware revision with echo: prefix "+CGMR:" and the revision-quote rule.
std::string ParseRevision(std::string_view answer, size_t offset, bool numeric = false);

// Firmware package: from offset to the first "-P" (no line cut).
std::string ParseSwPackage(std::string_view answer, size_t offset, bool numeric = false);

// Without echo: the IMEI from the first digit, as long as one plus the
// digits that follow it anywhere in the answer. None without a digit, or
// when the answer's lines are final result codes alone.
std::optional<std::string> DigitRule(std::string_view answer, bool numeric = false);

// Without echo: the text around the first and last "OK", CR and LF
// removed. None when there is no "OK", or the text is empty or a final
// result code.
std::optional<std::string> OkRule(std::string_view answer);

// Without the blanks (and line ends) around it.
std::string TrimBlanks(std::string_view text);

// A copy that fits a member of width bytes (width - 1 characters).
std::string Cut(std::string_view text, size_t width);

}  // namespace ident

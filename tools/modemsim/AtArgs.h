#pragma once
// What the answer helpers share to read a command line: the part after the
// command's name and the arguments in it, as modules read them.

#include <optional>
#include <string>
#include <vector>

namespace modemsim {

std::string Upper(std::string s);
// s without the blanks around it.
std::string Trim(const std::string& s);

// The rest of a command line after its name, letter case kept: nullopt when
// the line is a longer command that only starts with the name.
std::optional<std::string> Rest(const std::string& line, size_t nameLength);
// The arguments of a set command, from the rest after its name ("=..."):
// nullopt for anything else.
std::optional<std::string> SetArgs(const std::string& rest);
// The same from the whole line: the text after "<name>=".
std::optional<std::string> SetArgs(const std::string& line, size_t nameLength);

// Comma-separated arguments, blanks around them dropped, quotes taken off;
// commas inside quotes stay. quoted[k] tells whether argument k was quoted.
std::vector<std::string> SplitAtArgs(const std::string& text, std::vector<bool>* quoted = nullptr);

// A plain decimal number of at most five digits, no sign.
bool Decimal(const std::string& s, int& v);

}  // namespace modemsim

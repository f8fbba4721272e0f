#pragma once
// The traffic log file: dated lines ending CR LF, appended. The file is
// opened and closed for each batch of lines so that it can be read, copied
// or deleted while the program runs.

#include <string>
#include <string_view>
#include <vector>

#include "LocalTime.h"

inline constexpr std::string_view kLogFileBaseName = "ATCommands_LogFile.log";

// The first of ATCommands_LogFile.log, ATCommands_LogFile1.log, ... that
// does not exist in folder.
std::string ChooseLogFileName(const std::string& folder);

// folder + "/" + name, without doubling a separator.
std::string JoinPath(const std::string& folder, const std::string& name);

// Set Log File Name: the chosen path, with ".log" added when it holds none.
std::string WithLogExtension(const std::string& path);

// One dated line as written: date prefix, the text with every line end made
// CR LF (a lone LF too), then CR LF.
std::string FormatLogLine(std::string_view text, const LocalTime& t);

// Opens the file for appending (created when missing, never truncated) and
// closes it again. False with error filled when it cannot be opened.
bool OpenLogFile(const std::string& path, std::string* error);

// Appends the lines, each dated with t. False with error filled when the
// file cannot be opened or written.
bool AppendLogLines(const std::string& path, const std::vector<std::string>& lines,
                    const LocalTime& t, std::string* error);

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
// no entry of folder has: a link, a dangling one too, takes its name.
std::string ChooseLogFileName(const std::string& folder);

// folder + "/" + name, without doubling a separator.
std::string JoinPath(const std::string& folder, const std::string& name);

// Set Log File Name: the chosen path, with ".log" added when it holds none.
std::string WithLogExtension(const std::string& path);

// One dated line as written: date prefix, the text with every line end made
// CR LF (a lone LF too), then CR LF.
std::string FormatLogLine(std::string_view text, const LocalTime& t);

// Opens the file for appending (created when missing, mode 0600, never
// truncated) and closes it again. newFile: the name was just chosen as free,
// so the file must not exist yet. False with error filled when it cannot be
// opened. Neither this nor AppendLogLines follows a link at the path, nor
// writes into anything but a regular file of the user's own.
bool OpenLogFile(const std::string& path, std::string* error, bool newFile = false);

// Appends the lines, each dated with t. False with error filled when the
// file cannot be opened or written.
bool AppendLogLines(const std::string& path, const std::vector<std::string>& lines,
                    const LocalTime& t, std::string* error);

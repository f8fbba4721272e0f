#include "LogFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::string ChooseLogFileName(const std::string& folder) {
  std::string name(kLogFileBaseName);
  struct stat st;
  for (int n = 1; ::stat(JoinPath(folder, name).c_str(), &st) == 0; ++n)
    name = "ATCommands_LogFile" + std::to_string(n) + ".log";
  return name;
}

std::string WithLogExtension(const std::string& path) {
  if (path.find(".log") != std::string::npos) return path;
  return path + ".log";
}

std::string FormatLogLine(std::string_view text, const LocalTime& t) {
  std::string line = LogDatePrefix(t);
  line.reserve(line.size() + text.size() + 4);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n' && (i == 0 || text[i - 1] != '\r')) line += '\r';
    line += c;
  }
  line += "\r\n";
  return line;
}

bool OpenLogFile(const std::string& path, std::string* error) {
  std::FILE* f = std::fopen(path.c_str(), "ab");
  if (!f) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  if (std::fclose(f) != 0) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  return true;
}

bool AppendLogLines(const std::string& path, const std::vector<std::string>& lines,
                    const LocalTime& t, std::string* error) {
  if (lines.empty()) return true;
  std::string all;
  for (const auto& l : lines) all += FormatLogLine(l, t);
  std::FILE* f = std::fopen(path.c_str(), "ab");
  if (!f) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  const size_t written = std::fwrite(all.data(), 1, all.size(), f);
  const int werr = written == all.size() ? 0 : errno;
  const bool closed = std::fclose(f) == 0;
  if (written != all.size() || !closed) {
    if (error) *error = std::strerror(werr ? werr : errno);
    return false;
  }
  return true;
}

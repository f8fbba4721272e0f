#include "LogFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::string ChooseLogFileName(const std::string& folder) {
  std::string name(kLogFileBaseName);
  struct stat st;
  // lstat: a link that points nowhere is taken too, or the log would be
  // written wherever it points.
  for (int n = 1; ::lstat(JoinPath(folder, name).c_str(), &st) == 0; ++n)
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

namespace {

// The log file for appending, or -1 with error filled. Never through a link
// (O_NOFOLLOW), never blocking on a named pipe (O_NONBLOCK; a regular file
// ignores it), and only a regular file that the user owns: the log holds the
// SIM's numbers, phonebook entries and message texts.
int OpenForAppend(const std::string& path, bool newFile, std::string* error) {
  const int flags = O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                    (newFile ? O_EXCL : 0);
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int err = errno;
    struct stat st;
    if (err == ELOOP || err == ENXIO || (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))) {
      if (error) *error = "not a regular file (a link, a pipe or a device); the log is not written there";
    } else if (error) {
      *error = std::strerror(err);
    }
    return -1;
  }
  struct stat st;
  const char* refusal = nullptr;
  if (::fstat(fd, &st) != 0)
    refusal = std::strerror(errno);
  else if (!S_ISREG(st.st_mode))
    refusal = "not a regular file (a link, a pipe or a device); the log is not written there";
  else if (st.st_uid != ::geteuid())
    refusal = "the file belongs to another user; the log is not written there";
  if (refusal) {
    if (error) *error = refusal;
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool OpenLogFile(const std::string& path, std::string* error, bool newFile) {
  const int fd = OpenForAppend(path, newFile, error);
  if (fd < 0) return false;
  if (::close(fd) != 0) {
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
  const int fd = OpenForAppend(path, false, error);
  if (fd < 0) return false;
  size_t done = 0;
  int werr = 0;
  while (done < all.size()) {
    const ssize_t n = ::write(fd, all.data() + done, all.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      werr = n < 0 ? errno : EIO;
      break;
    }
    done += static_cast<size_t>(n);
  }
  const int cerr = ::close(fd) != 0 ? errno : 0;
  if (werr || cerr) {
    if (error) *error = std::strerror(werr ? werr : cerr);
    return false;
  }
  return true;
}

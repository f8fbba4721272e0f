#include "CommandFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>

#include "FileKind.h"

#include "CommandFileReader.h"
#include "CommandFileWriter.h"

namespace {

std::string Reason(const std::string& path, int err) { return path + ": " + std::strerror(err); }

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A new, empty file next to path with a name no one else has; -1 on failure.
int CreateTemp(const std::string& path, std::string& tempPath) {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  const std::string folder = FolderOf(path);
  const std::string base = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, "%012llx", static_cast<unsigned long long>(rng() & 0xffffffffffffULL));
    tempPath = folder + "/." + base + "." + suffix + ".tmp";
    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

void SyncFolder(const std::string& path) {
  const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Writes bytes into a new temporary file next to path, flushed and closed;
// on failure the temporary file is gone again.
bool WriteTemp(const std::string& path, const std::string& bytes, std::string& tempPath, std::string* error,
               const struct stat* modeFrom) {
  const int fd = CreateTemp(path, tempPath);
  if (fd < 0) {
    SetError(error, Reason(path, errno));
    return false;
  }
  bool ok = WriteAll(fd, bytes);
  if (ok && modeFrom) ok = ::fchmod(fd, modeFrom->st_mode & 07777) == 0;
  if (ok) ok = ::fsync(fd) == 0;
  const int err = errno;
  if (::close(fd) != 0 && ok) ok = false;
  if (!ok) {
    SetError(error, Reason(path, err ? err : errno));
    ::unlink(tempPath.c_str());
    return false;
  }
  return true;
}

std::string SizeText(size_t bytes) {
  constexpr size_t kMiB = 1024 * 1024;
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

std::string CommandFilePath(const std::string& folder, const char* name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string* error, bool* missing,
                   size_t limit) {
  if (missing) *missing = false;
  bytes.clear();
  // Non-blocking: opening a FIFO for reading would otherwise wait for a
  // writer for ever.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (missing) *missing = errno == ENOENT;
    SetError(error, Reason(path, errno));
    return false;
  }
  struct stat st{};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    SetError(error, Reason(path, err));
    return false;
  }
  // A FIFO, a device (a link to /dev/zero) or a folder has no end to read to.
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    SetError(error, path + ": not a regular file (" + FileKind(st.st_mode) + "); it is not read");
    return false;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  const auto tooLarge = [&] {
    ::close(fd);
    SetError(error, path + ": larger than " + SizeText(limit) + "; it is not read");
    bytes.clear();
    bytes.shrink_to_fit();
    return false;
  };
  if (static_cast<uint64_t>(st.st_size) > limit) return tooLarge();
  if (st.st_size > 0) bytes.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      SetError(error, Reason(path, err));
      return false;
    }
    // The file may grow while it is read.
    if (bytes.size() + static_cast<size_t>(n) > limit) return tooLarge();
    bytes.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

bool WriteFileAtomic(const std::string& path, const std::string& bytes, std::string* error) {
  // A link is written through: its target is replaced, the link stays.
  std::string target = path;
  struct stat link{};
  if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) {
      SetError(error, Reason(path, errno));
      return false;
    }
    target = real;
    std::free(real);
  }
  struct stat old{};
  const bool hadOld = ::stat(target.c_str(), &old) == 0;
  if (hadOld && !S_ISREG(old.st_mode)) {
    SetError(error, target + ": not a regular file (" + FileKind(old.st_mode) + "); it is not written");
    return false;
  }
  if (hadOld) {
    // The rename would replace a file that the user may not write as well:
    // only a file that opens for writing is replaced. Opening succeeds for
    // the superuser whatever the mode says; a file that no one may write
    // stays read-only all the same.
    const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      SetError(error, Reason(target, errno));
      return false;
    }
    ::close(fd);
    if ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
      SetError(error, target + ": the file is read-only; it is not written");
      return false;
    }
  }
  std::string temp;
  if (!WriteTemp(target, bytes, temp, error, hadOld ? &old : nullptr)) return false;
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    SetError(error, Reason(target, errno));
    ::unlink(temp.c_str());
    return false;
  }
  SyncFolder(target);
  return true;
}

bool CreateFileNoReplace(const std::string& path, const std::string& bytes, std::string* error, bool* exists) {
  if (exists) *exists = false;
  std::string temp;
  if (!WriteTemp(path, bytes, temp, error, nullptr)) return false;
  // link() fails when the name exists, so a file that appeared meanwhile is
  // never replaced.
  bool ok = ::link(temp.c_str(), path.c_str()) == 0;
  int err = errno;
  if (!ok && err != EEXIST) {
    // No hard links on this file system: an exclusive create does the same.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
      err = errno;
      ::close(fd);
      if (!ok) ::unlink(path.c_str());
    } else {
      err = errno;
    }
  }
  ::unlink(temp.c_str());
  if (!ok) {
    if (exists) *exists = err == EEXIST;
    SetError(error, Reason(path, err));
    return false;
  }
  SyncFolder(path);
  return true;
}

bool LoadCommandFiles(const LoadSettings& s, CommandModel& model, std::vector<std::string>& messages) {
  model.Clear();
  if (s.folder.empty()) return false;  // no data folder: nothing to show
  bool complete = true;
  for (int f = 0; f < kCustomFiles; ++f) {
    CustomFile& file = model.File(f);
    if (s.hidden[static_cast<size_t>(f)]) {
      file.state = FileState::Hidden;
      continue;
    }
    const std::string path = CommandFilePath(s.folder, kCustomFileNames[f]);
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) {
      std::string seed = DefaultCustomFile(f);
      if (f == 0) {
        // The older single file seeds file 0 once.
        std::string legacy, error;
        bool missing = false;
        if (ReadWholeFile(CommandFilePath(s.folder, kLegacyFileName), legacy, &error, &missing))
          seed = std::move(legacy);
        else if (!missing)
          messages.push_back("The older command file cannot be read; custom file 0 gets the default lines.\n" +
                             error);
      }
      std::string error;
      bool exists = false;
      if (!CreateFileNoReplace(path, seed, &error, &exists) && !exists) {
        messages.push_back("The command file cannot be created.\n" + error);
        complete = false;
        continue;
      }
    }
    std::string bytes, error;
    if (!ReadWholeFile(path, bytes, &error)) {
      messages.push_back("function GetFileSize(...) failed\n" + error);
      file.state = FileState::ReadFailed;
      complete = false;
      continue;
    }
    ReadCustomFile(bytes, file);
  }
  if (!s.customOnly) {
    std::string bytes, error;
    bool missing = false;
    if (ReadWholeFile(CommandFilePath(s.folder, kBaseFileName), bytes, &error, &missing)) {
      model.BaseRoots() = ReadBaseFile(bytes);
    } else if (!missing) {
      // No base file is normal; one that is there and cannot be read is not.
      messages.push_back("The base command file cannot be read.\n" + error);
      complete = false;
    }
  }
  return complete;
}

bool SaveCustomFile(const std::string& folder, const CommandModel& model, int f, bool addRoot,
                    std::string* error) {
  if (f < 0 || f >= kCustomFiles) return false;
  const CustomFile& file = model.File(f);
  const std::string path = CommandFilePath(folder, kCustomFileNames[f]);
  if (folder.empty()) {
    SetError(error, "no data folder");
    return false;
  }
  switch (file.state) {
    case FileState::Loaded: break;
    case FileState::Hidden:
      SetError(error, path + " is hidden and is not written");
      return false;
    case FileState::ReadFailed:
    case FileState::NotRead:
      SetError(error, path + " could not be read when the tree was loaded; it is left as it is");
      return false;
  }
  return WriteFileAtomic(path, WriteCustomFile(file, addRoot), error);
}

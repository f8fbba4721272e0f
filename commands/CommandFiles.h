#pragma once
// The command files on disk: names, reading, the default files, the one-time
// copy of the older single file, and the atomic save of a custom file.
// POSIX only, no Qt.

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "CommandModel.h"

inline constexpr const char* kCustomFileNames[kCustomFiles] = {
    "ATCommands_Custom0.txt", "ATCommands_Custom1.txt", "ATCommands_Custom2.txt"};
inline constexpr const char* kLegacyFileName = "ATCommands_Custom.txt";
inline constexpr const char* kBaseFileName = "ATCommands_Base.txt";

// folder + name, with one '/' between them.
std::string CommandFilePath(const std::string& folder, const char* name);

// The largest command file that is read. Far above any hand-made file; a
// file past it is refused with a message rather than read until memory runs
// out.
inline constexpr size_t kMaxCommandFileBytes = size_t{64} * 1024 * 1024;

// Reads a whole regular file of at most limit bytes. false with a reason on
// failure, also for a FIFO, a device or a folder (never waits on one) and
// for a larger file; missing tells ENOENT.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string* error = nullptr,
                   bool* missing = nullptr, size_t limit = kMaxCommandFileBytes);

// Replaces path by bytes: a new file in the same folder, written, flushed to
// disk and renamed over the old one, which stays as it was when any step
// fails. A new file gets the old one's permissions. A file that cannot be
// opened for writing (read-only) or is not a regular file is refused; a
// symbolic link is written through to its target and stays a link.
bool WriteFileAtomic(const std::string& path, const std::string& bytes, std::string* error = nullptr);

// Creates path with bytes only when no file of that name exists; an existing
// file is never touched (exists is set then).
bool CreateFileNoReplace(const std::string& path, const std::string& bytes, std::string* error = nullptr,
                         bool* exists = nullptr);

struct LoadSettings {
  std::string folder;
  std::array<bool, kCustomFiles> hidden{};
  bool customOnly = false;
};

// Fills the model from the folder: creates each shown custom file that is
// missing (file 0 from the older single file when that exists, never over an
// existing file; else the default lines), reads the shown custom files and,
// unless customOnly, the base file. A file that cannot be created or read is
// reported in messages and left out; the others still load. A custom file
// that exists but cannot be read is marked ReadFailed and is never written.
// Returns true when everything shown was read.
bool LoadCommandFiles(const LoadSettings& settings, CommandModel& model, std::vector<std::string>& messages);

// Writes custom file f of the model (with a new root in its first free slot
// when addRoot). Refused for a hidden file, a file that was not read, and
// for a folder that is not set; false with the reason in error.
bool SaveCustomFile(const std::string& folder, const CommandModel& model, int f, bool addRoot,
                    std::string* error);

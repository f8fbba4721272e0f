#pragma once
// Starting the maker's flashing tool for a firmware update: an absolute
// program path from the settings (default: the program "Vorrak" beside
// ours), an argument vector and a working folder. No shell, no search of
// PATH or of the current folder.

#include <string>
#include <vector>

inline constexpr const char* kFlashToolName = "Vorrak";

class IFlashToolLauncher {
 public:
  virtual ~IFlashToolLauncher() = default;
  // Starts program with args in workingFolder and does not wait for it.
  // 0 when it started, else an error number (errno values: ENOENT no such
  // file, EACCES not an executable file, EINVAL a path that is not
  // absolute, ENOEXEC it could not be started).
  virtual int Start(const std::string& program, const std::vector<std::string>& args,
                    const std::string& workingFolder) = 0;
};

// QProcess::startDetached with the arguments as they are.
class CProcessFlashToolLauncher final : public IFlashToolLauncher {
 public:
  int Start(const std::string& program, const std::vector<std::string>& args,
            const std::string& workingFolder) override;
};

// The tool to start: the setting when it holds a path, else
// "<programFolder>/Vorrak".
std::string FlashToolProgram(const std::string& setting, const std::string& programFolder);

// What the log panes show when the tool did not start.
std::string FlashToolStartError(int error);

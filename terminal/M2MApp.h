#pragma once
// On-module (Dravel) applications: which modules and releases take them,
// the application folder's two spellings, the download's folder change and
// announcement, and the two ways to run a downloaded application.

#include <cstdint>
#include <string>
#include <string_view>

#include "AtLink.h"
#include "ToolExchange.h"

namespace m2m_text {
inline constexpr const char* kCaption = "Launch M2M App";
inline constexpr const char* kModuleNotApplicable = "M2M App not applicable for this module";
inline constexpr const char* kReleaseNotApplicable = "M2M App not applicable for this release";
inline constexpr const char* kLaunchQuestion = "Do you want to launch the application on target?";
inline constexpr const char* kDownloadChdir = "Error OnDravelDwnl:AT#M2MCHDIR";
inline constexpr const char* kChangingDirectory = "Error changing directory";
inline constexpr const char* kWrite = "Error AT#M2MWRITE";
inline constexpr const char* kWritingFile = "Error writing m2m file";
inline constexpr const char* kRunChdir = "Error RunFileM2MAppl:AT#M2MCHDIR";
inline constexpr const char* kStartChdir = "Error StartM2MAppl:AT#M2MCHDIR";
inline constexpr const char* kRun = "Error AT#M2MRUN";
inline constexpr const char* kRunPermission = "Error RUNNING file permission";
inline constexpr const char* kBack = "Error AT#M2MCHDIR=..";
inline constexpr const char* kStart = "Error AT+M2M=4,10";
// The chosen file's name cannot go into the module's commands.
inline constexpr const char* kUnsafeName =
    "The file name cannot be sent to the module:\n%s\n\n"
    "Use a name of printable ASCII characters without double quotes or '>'.";
}  // namespace m2m_text

enum class AppGate {
  Applicable,
  NoModel,               // nothing is known of the module: stop without a word
  ModuleNotApplicable,   // the model or the release family takes no applications
  ReleaseNotApplicable,  // the family does, this release is too old
};

// The model and firmware gates. model and firmware are the main window's
// texts. dvlFolder is set or cleared only for a "25." release ("25.2..."
// keeps its applications under /data/dvl/mod) and otherwise keeps its value.
AppGate CheckAppGates(std::string_view model, std::string_view firmware, bool& dvlFolder);

// The two spellings of the application folder, in the order they are tried:
// a module that took AT#SWPKGV is asked for "/mod" (or "/data/dvl/mod")
// first, any other for "\MOD" first.
struct AppFolders {
  std::string first, second;
};
AppFolders AppFolderOrder(bool swPkgVSupported, bool dvlFolder);

std::string FolderCommand(std::string_view folder);                  // AT#M2MCHDIR="<folder>"
std::string WriteCommand(std::string_view name, uint64_t size);      // AT#M2MWRITE="<name>",<size>,1
std::string RunCommand(std::string_view name);                       // AT#M2MRUN=2,"<name>"
inline constexpr const char* kBackCommand = "AT#M2MCHDIR=..\r";
inline constexpr const char* kStartCommand = "AT+M2M=4,10\r";

// A finished sequence: ok, or the message to show (empty: none). The guard
// is released before the caller gets it.
struct AppStep {
  bool ok = false;
  std::string message;
};

struct AppLink {
  IAtLink& link;
  StepGuard& guard;
  IEchoSink* sink = nullptr;
  bool numeric = false;
};

// The download's exchanges before the file goes out: change into the
// application folder (the first spelling, then the second), then announce
// the file and wait for the module's ">>" prompt. name must have passed
// IsSafeModuleFileName.
AppStep PrepareAppDownload(const AppLink& at, const AppFolders& folders, std::string_view name,
                           uint64_t size);

// After a download: change into the folder, let the file run at start-up
// (AT#M2MRUN=2) and change back. StartM2MAppl then also starts the
// applications (AT+M2M=4,10).
AppStep RunFileM2MAppl(const AppLink& at, const AppFolders& folders, std::string_view name);
AppStep StartM2MAppl(const AppLink& at, const AppFolders& folders, std::string_view name);

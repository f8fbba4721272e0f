#include "M2MApp.h"

#include <array>

namespace {

constexpr uint32_t kStepMs = 3000;
constexpr uint32_t kStartMs = 4000;
constexpr uint32_t kBetweenStepsMs = 50;
constexpr size_t kFirmwareGateLength = 4;

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

AppStep Fail(StepGuard& guard, const char* message) {
  guard.Release();
  return {false, message};
}

// Steps 1 to 6 of running a downloaded application; the start command
// follows for StartM2MAppl.
AppStep RunSteps(const AppLink& at, const AppFolders& folders, std::string_view name,
                 const char* chdirMessage, bool start) {
  IAtLink& link = at.link;
  if (!link.IsOpen()) return {false, {}};
  at.guard.Take();
  // Each step's result is the one after its own echo; what was read
  // through goes to the log panes ahead of the answer.
  std::string echoed;
  FlushAndWrite(link, FolderCommand(folders.first));
  if (WaitOwnFinal(link, FolderCommand(folders.first), kStepMs, at.numeric, &echoed) != Final::Ok) {
    Echo(at.sink, echoed);
    ShowPending(link, at.sink);
    link.Write(FolderCommand(folders.second));
    if (WaitOwnFinal(link, FolderCommand(folders.second), kStepMs, at.numeric, &echoed) != Final::Ok) {
      Echo(at.sink, echoed);
      ShowPending(link, at.sink);
      link.RxFlush();
      link.TxFlush();
      return Fail(at.guard, chdirMessage);
    }
  }
  if (link.RxAvailable() <= 0) return Fail(at.guard, m2m_text::kChangingDirectory);
  Echo(at.sink, echoed);
  ShowPending(link, at.sink);
  at.guard.Release();

  link.SleepMs(kBetweenStepsMs);
  at.guard.Take();
  FlushAndWrite(link, RunCommand(name));
  if (WaitOwnFinal(link, RunCommand(name), kStepMs, at.numeric, &echoed) != Final::Ok) {
    Echo(at.sink, echoed);
    ShowPending(link, at.sink);
    return Fail(at.guard, m2m_text::kRun);
  }
  if (link.RxAvailable() <= 0) return Fail(at.guard, m2m_text::kRunPermission);
  Echo(at.sink, echoed);
  ShowPending(link, at.sink);
  at.guard.Release();

  link.SleepMs(kBetweenStepsMs);
  at.guard.Take();
  FlushAndWrite(link, kBackCommand);
  const Final back = WaitOwnFinal(link, kBackCommand, kStepMs, at.numeric, &echoed);
  Echo(at.sink, echoed);
  ShowPending(link, at.sink);
  if (back != Final::Ok) return Fail(at.guard, m2m_text::kBack);
  at.guard.Release();
  if (!start) return {true, {}};

  link.SleepMs(kBetweenStepsMs);
  at.guard.Take();
  FlushAndWrite(link, kStartCommand);
  const Final started = WaitOwnFinal(link, kStartCommand, kStartMs, at.numeric, &echoed);
  Echo(at.sink, echoed);
  ShowPending(link, at.sink);
  if (started != Final::Ok) return Fail(at.guard, m2m_text::kStart);
  at.guard.Release();
  return {true, {}};
}

}  // namespace

AppGate CheckAppGates(std::string_view model, std::string_view firmware, bool& dvlFolder) {
  if (model.empty()) return AppGate::NoModel;
  static constexpr std::array<std::string_view, 7> kModels = {"RZ",      "WX",      "TY",   "KP",
                                                              "DQ705B3", "DQ705H3", "DQ604"};
  bool known = false;
  for (std::string_view m : kModels) known = known || Contains(model, m);
  if (!known) return AppGate::ModuleNotApplicable;
  if (firmware.size() <= kFirmwareGateLength) return AppGate::Applicable;

  while (!firmware.empty() && firmware.front() == ' ') firmware.remove_prefix(1);
  const std::string_view family = firmware.substr(0, 3);
  // The release's minor digit, as in "30.00.006".
  const int minor = firmware.size() > 8 && firmware[8] >= '0' && firmware[8] <= '9' ? firmware[8] - '0' : 0;
  static constexpr std::array<std::string_view, 6> kFamilies = {"12.", "13.", "20.", "25.", "30.", "37."};
  bool family_ok = false;
  for (std::string_view f : kFamilies) family_ok = family_ok || family == f;
  if (!family_ok) return AppGate::ModuleNotApplicable;
  if ((family == "30." && minor < 6) || (family == "37." && minor < 1))
    return AppGate::ReleaseNotApplicable;
  if (family == "25.") dvlFolder = firmware.substr(0, 4) == "25.2";
  return AppGate::Applicable;
}

AppFolders AppFolderOrder(bool swPkgVSupported, bool dvlFolder) {
  const std::string slash = dvlFolder ? "/data/dvl/mod" : "/mod";
  const std::string backslash = "\\MOD";
  return swPkgVSupported ? AppFolders{slash, backslash} : AppFolders{backslash, slash};
}

std::string FolderCommand(std::string_view folder) {
  return "AT#M2MCHDIR=\"" + std::string(folder) + "\"\r";
}

std::string WriteCommand(std::string_view name, uint64_t size) {
  return "AT#M2MWRITE=\"" + std::string(name) + "\"," + std::to_string(size) + ",1\r";
}

std::string RunCommand(std::string_view name) { return "AT#M2MRUN=2,\"" + std::string(name) + "\"\r"; }

AppStep PrepareAppDownload(const AppLink& at, const AppFolders& folders, std::string_view name,
                           uint64_t size) {
  IAtLink& link = at.link;
  at.guard.Take();
  std::string echoed;
  FlushAndWrite(link, FolderCommand(folders.first));
  if (WaitOwnFinal(link, FolderCommand(folders.first), kStepMs, at.numeric, &echoed) != Final::Ok) {
    FlushAndWrite(link, FolderCommand(folders.second));
    if (WaitOwnFinal(link, FolderCommand(folders.second), kStepMs, at.numeric, &echoed) != Final::Ok) {
      link.RxFlush();
      link.TxFlush();
      return Fail(at.guard, m2m_text::kDownloadChdir);
    }
  }
  if (link.RxAvailable() <= 0) return Fail(at.guard, m2m_text::kChangingDirectory);
  Echo(at.sink, echoed);
  ShowPending(link, at.sink);
  at.guard.Release();

  link.SleepMs(kBetweenStepsMs);
  at.guard.Take();
  FlushAndWrite(link, WriteCommand(name, size));
  if (WaitOwnFinal(link, WriteCommand(name, size), kStepMs, at.numeric, &echoed, ">>") != Final::Ok) {
    link.RxFlush();
    link.TxFlush();
    return Fail(at.guard, m2m_text::kWrite);
  }
  if (link.RxAvailable() <= 0) return Fail(at.guard, m2m_text::kWritingFile);
  Echo(at.sink, echoed);
  ShowPending(link, at.sink);
  at.guard.Release();
  return {true, {}};
}

AppStep RunFileM2MAppl(const AppLink& at, const AppFolders& folders, std::string_view name) {
  return RunSteps(at, folders, name, m2m_text::kRunChdir, false);
}

AppStep StartM2MAppl(const AppLink& at, const AppFolders& folders, std::string_view name) {
  return RunSteps(at, folders, name, m2m_text::kStartChdir, true);
}

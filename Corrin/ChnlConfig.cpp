#include "ChnlConfig.h"

#include <filesystem>
#include <system_error>

namespace {
std::string CurrentFolder() {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(".", ec);
  if (ec) return "./";
  std::string s = p.lexically_normal().string();
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}
}  // namespace

CChnlConfig::CChnlConfig() : WorkingPath(CurrentFolder()), ServerPath(WorkingPath) {}

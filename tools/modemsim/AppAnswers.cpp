#include "AppAnswers.h"

#include <string>

#include "AtArgs.h"

namespace modemsim {

namespace {

// The largest application file the module takes.
constexpr size_t kMaxAppFile = 4u << 20;

std::string PathIn(const std::string& dir, const std::string& name) {
  return dir.empty() ? name : dir + "/" + name;
}

// A plain decimal number, no sign.
bool Number(const std::string& s, size_t* out) {
  if (s.empty() || s.size() > 9) return false;
  size_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<size_t>(c - '0');
  }
  *out = v;
  return true;
}

}  // namespace

void AddAppAnswers(Scenario& s) {
  // AT#M2MCHDIR="<folder>" into one of the module's folders, AT#M2MCHDIR=..
  // back to the top; AT#M2MCHDIR? names the current one.
  s.Handle("AT#M2MCHDIR", [](Session& ss, const std::string& line) -> std::optional<Reply> {
    SimState& st = ss.state;
    const std::string rest = line.substr(11);
    if (rest == "?") return Reply::Ok({"#M2MCHDIR: \"" + st.m2mDir + "\""});
    auto args = SetArgs(line, 11);
    if (!args) return ss.CmeError(50);
    const std::string folder = SplitAtArgs(*args)[0];
    if (folder == "..") {
      st.m2mDir.clear();
      return Reply::Ok();
    }
    if (!st.m2mFolders.count(folder)) return ss.CmeError(100);
    st.m2mDir = folder;
    return Reply::Ok();
  });

  // AT#M2MWRITE="<file>",<size>[,<binToMod>]: the prompt, then exactly
  // size bytes (any values: the file is binary), then OK.
  s.Handle("AT#M2MWRITE", [](Session& ss, const std::string& line) -> std::optional<Reply> {
    auto args = SetArgs(line, 11);
    if (!args) return ss.CmeError(50);
    std::vector<std::string> a = SplitAtArgs(*args);
    size_t size = 0;
    if (a.size() < 2 || a.size() > 3 || a[0].empty() || !Number(a[1], &size) || size == 0 ||
        size > kMaxAppFile || (a.size() == 3 && a[2] != "0" && a[2] != "1"))
      return ss.CmeError(50);
    const std::string path = PathIn(ss.state.m2mDir, a[0]);
    Reply r;
    r.prompt = true;
    r.promptText = "\r\n>>> ";
    r.rawLength = size;
    r.onData = [path](Session& data, const std::string& bytes) {
      data.state.m2mFiles[path] = bytes;
      return Reply::Ok();
    };
    return r;
  });

  // AT#M2MRUN=<mode>,"<file>": a file of the current folder runs at start-up.
  s.Handle("AT#M2MRUN", [](Session& ss, const std::string& line) -> std::optional<Reply> {
    auto args = SetArgs(line, 9);
    if (!args) return ss.CmeError(50);
    std::vector<std::string> a = SplitAtArgs(*args);
    if (a.size() != 2 || a[0].size() != 1 || a[0][0] < '0' || a[0][0] > '2') return ss.CmeError(50);
    const std::string path = PathIn(ss.state.m2mDir, a[1]);
    if (!ss.state.m2mFiles.count(path)) return ss.CmeError(100);
    ss.state.m2mRun = a[0] + "," + path;
    return Reply::Ok();
  });

  // AT+M2M=<mode>,<delay>: how the applications start (mode 0-4, delay in
  // seconds 0-60); AT+M2M? reads it back.
  s.Handle("AT+M2M", [](Session& ss, const std::string& line) -> std::optional<Reply> {
    const std::string rest = line.substr(6);
    if (rest == "?") return Reply::Ok({"+M2M: " + (ss.state.m2mStart.empty() ? "0,10" : ss.state.m2mStart)});
    auto args = SetArgs(line, 6);
    if (!args) return std::nullopt;
    std::vector<std::string> a = SplitAtArgs(*args);
    size_t mode = 0, delay = 0;
    if (a.size() != 2 || !Number(a[0], &mode) || mode > 4 || !Number(a[1], &delay) || delay > 60)
      return ss.CmeError(50);
    ss.state.m2mStart = a[0] + "," + a[1];
    return Reply::Ok();
  });

  // AT#SHDN: OK, then the module is off.
  s.Handle("AT#SHDN", [](Session& ss, const std::string& line) -> std::optional<Reply> {
    if (Upper(line) != "AT#SHDN") return ss.CmeError(50);
    ss.state.off = true;
    return Reply::Ok();
  });
}

}  // namespace modemsim

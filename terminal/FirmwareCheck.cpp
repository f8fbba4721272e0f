/*
 * Loads the start of a firmware file into a fixed buffer, asks the module for its model and
 * revision, and reduces two version texts to keys that can be compared. The header accessors work
 * on the buffer alone, so ReadFirmwareHeader has to return Ok before their values mean anything.
 * On the module's side, ReadModuleVersions sends its queries one after the other through RunQuery,
 * which passes the collected answer to ModuleAnswerText to be stripped down to the bare value.
 */
#include "FirmwareCheck.h"

#include "IdentParse.h"
#include "OwnAnswer.h"
#include "ToolFile.h"

namespace {

constexpr size_t kVersionAt = 2;
constexpr size_t kVersionWidth = 32;
constexpr size_t kStreamAt = 68;
constexpr size_t kLinkModeAt = 78;
constexpr uint32_t kQueryMs = 3000;
constexpr uint32_t kBetweenMs = 50;

// Low byte first: 0x05 0x00 gives 5. The index is not checked, so at + 1 must stay below
// kFirmwareHeaderSize.
uint16_t Le16(const FirmwareHeader& h, size_t at) {
  return static_cast<uint16_t>(h[at] | (h[at + 1] << 8));
}

std::string_view CutLine(std::string_view s) {
  const size_t end = s.find_first_of("\r\n");
  return end == std::string_view::npos ? s : s.substr(0, end);
}

struct Query {
  const char* command;
  const char* prefix;
  const char* noOk;
  const char* nothing;
};

// One query: ok with its text, or the message.
bool RunQuery(IAtLink& link, StepGuard& guard, IEchoSink* sink, bool numeric, const Query& q,
              std::string& text, std::string& message) {
  guard.Take();
  FlushAndWrite(link, q.command);
  // A RING or a late answer before the echo is shown, never read as ours.
  std::string answer;
  if (WaitOwnFinal(link, q.command, kQueryMs, numeric, &answer) != Final::Ok) {
    // Flushed while the guard is still held, so that what is left of this exchange is not taken
    // for part of the next one.
    link.RxFlush();
    link.TxFlush();
    guard.Release();
    message = q.noOk;
    return false;
  }
  if (link.RxAvailable() <= 0) {
    guard.Release();
    message = q.nothing;
    return false;
  }
  std::string rest;
  link.Read(rest, 1023);
  guard.Release();
  // The wait has already taken the first part of the answer out of the link; both parts are joined
  // so that the echo and the parser see one text.
  answer += rest;
  Echo(sink, answer);
  text = ModuleAnswerText(answer, q.command, q.prefix, numeric);
  return true;
}

}  // namespace

HeaderRead ReadFirmwareHeader(const std::string& path, FirmwareHeader& header, std::string* reason) {
  header.fill(0);
  ToolFile f;
  std::string why;
  if (!f.Open(path, kMaxToolFileSize, why)) {
    if (reason) *reason = why;
    return HeaderRead::FileError;
  }
  unsigned char lengthField[2] = {0, 0};
  if (f.ReadAt(0, reinterpret_cast<char*>(lengthField), 2) < 0) return HeaderRead::FileError;
  // The bytes C4 00 give 196, the largest length accepted; C5 00 gives 197 and Bad. This limit
  // keeps the second read, which starts again at offset 0, inside the header array.
  const size_t length = lengthField[0] | (lengthField[1] << 8);
  if (f.Size() < kFirmwareFileMin || length == 0 || length > kFirmwareHeaderSize) return HeaderRead::Bad;
  // A header longer than the file leaves the rest of it zero.
  if (f.ReadAt(0, reinterpret_cast<char*>(header.data()), length) < 0) {
    // A failed read may have filled part of the header; callers get zeros instead.
    header.fill(0);
    return HeaderRead::FileError;
  }
  return HeaderRead::Ok;
}

std::string HeaderVersion(const FirmwareHeader& header) {
  std::string text;
  // A field without a zero byte ends after 32 characters, at index 33.
  for (size_t i = kVersionAt; i < kVersionAt + kVersionWidth && header[i] != 0; ++i)
    text += static_cast<char>(header[i]);
  return text;
}

uint16_t HeaderStreamVersion(const FirmwareHeader& header) { return Le16(header, kStreamAt); }
uint16_t HeaderLinkMode(const FirmwareHeader& header) { return Le16(header, kLinkModeAt); }

bool FirmwareVersionKeys(std::string_view text, VersionKeys& keys) {
  const size_t first = text.find('.');
  if (first == std::string_view::npos) return false;
  const size_t second = text.find('.', first + 1);
  if (second == std::string_view::npos) return false;
  keys.major = std::string(text.substr(0, first));
  keys.minor = std::string(text.substr(second, 3));
  return true;
}

VersionMatch CompareFirmwareVersions(std::string_view revision, std::string_view fileVersion) {
  if (revision.find('.') == std::string_view::npos || fileVersion.find('.') == std::string_view::npos)
    return VersionMatch::NoDot;
  VersionKeys r, f;
  if (!FirmwareVersionKeys(revision, r) || !FirmwareVersionKeys(fileVersion, f))
    return VersionMatch::NoSecondDot;
  // The middle part and later digits do not count: "12.00.204" and "12.01.205" both give "12" and
  // ".20", a Match.
  return r.major == f.major && r.minor == f.minor ? VersionMatch::Match : VersionMatch::Mismatch;
}

std::string ModuleAnswerText(std::string_view answer, std::string_view command, std::string_view prefix,
                             bool numeric) {
  // "\r\nRING\r\nAT+CGMM\r\r\nHV910\r\n": after the command's own echo, when
  // the module echoes.
  answer = OwnAnswer(answer, command);
  // "AT+CGMM\r\r\nRING\r\n\r\nHV910\r\n": the unsolicited lines are no model.
  answer = ident::PastUnsolicitedLines(answer, numeric);
  std::string_view text = CutLine(answer);
  // "+CGMM: HV910" as some modules answer; the blank after the colon may be
  // missing.
  if (text.substr(0, prefix.size()) == prefix) {
    text.remove_prefix(prefix.size());
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
  if (!text.empty() && text.front() == '"') {
    text.remove_prefix(1);
    // Without a closing quote, find gives npos and the rest of the line is kept.
    text = text.substr(0, text.find('"'));
  }
  // Tested last, so that "+CGMM: ERROR" has already been cut to "ERROR".
  if (ident::IsNoValue(text, numeric)) return {};
  return std::string(text);
}

ModuleVersions ReadModuleVersions(IAtLink& link, StepGuard& guard, IEchoSink* sink, bool numeric) {
  ModuleVersions v;
  if (!RunQuery(link, guard, sink, numeric,
                {"AT+CGMM\r", "+CGMM:", firmware_text::kCgmm, firmware_text::kNoModel}, v.model,
                v.message))
    return v;
  link.SleepMs(kBetweenMs);
  if (!RunQuery(link, guard, sink, numeric,
                {"AT+CGMR\r", "+CGMR:", firmware_text::kCgmr, firmware_text::kNoRevision}, v.revision,
                v.message))
    return v;
  // Ok means that both exchanges succeeded; model or revision can still be empty when the answer
  // held no value.
  v.ok = true;
  return v;
}

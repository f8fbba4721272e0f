#include "ReceivedDataFormatter.h"

#include <array>
#include <cstring>

namespace {

// Bytes that end a run of plain text: CR, LF and NUL.
constexpr std::array<bool, 256> MakeSpecial() {
  std::array<bool, 256> a{};
  a['\r'] = a['\n'] = a['\0'] = true;
  return a;
}
constexpr std::array<bool, 256> kSpecial = MakeSpecial();

struct HexTable {
  char d[256][3];
  constexpr HexTable() : d() {
    const char* digits = "0123456789abcdef";
    for (int i = 0; i < 256; ++i) {
      d[i][0] = digits[i >> 4];
      d[i][1] = digits[i & 15];
      d[i][2] = ' ';
    }
  }
};
constexpr HexTable kHex;

}  // namespace

void CReceivedDataFormatter::Format(const char* bytes, size_t count, const FormatterSettings& s,
                                    std::string_view lastCommand, const LocalTime& t,
                                    FormattedBlock& out) {
  if (count == 0) return;
  bool endsCrLf = false;
  FormatText(bytes, count, s, lastCommand, t, out, &endsCrLf);
  bool pieceAppended = false;
  if (s.hexView) {
    FormatHex(reinterpret_cast<const unsigned char*>(bytes), count, t, out);
    pieceAppended = true;
  }
  m_hexLineStart = endsCrLf || pieceAppended;
  if (s.logging)
    SplitLog(bytes, count, out);
  else
    m_logCarry.clear();
}

void CReceivedDataFormatter::FormatText(const char* b, size_t n, const FormatterSettings& s,
                                        std::string_view lastCommand, const LocalTime& t,
                                        FormattedBlock& out, bool* endsCrLf) {
  const bool stamping = s.timeStampIn || s.timeStampOut;
  const bool isEcho = !lastCommand.empty() && lastCommand.size() <= n &&
                      std::memcmp(b, lastCommand.data(), lastCommand.size()) == 0;
  std::string timePrefix;  // made once, on first use
  bool first = true;       // nothing of the block handled yet
  auto prefix = [&]() -> const std::string& {
    if ((first && isEcho) || s.timeStampIn) {
      if (timePrefix.empty()) timePrefix = TimePrefix(t);
      return timePrefix;
    }
    return BlankPrefix();
  };

  std::string piece;
  piece.reserve(n < kTextPiece ? n + 32 : kTextPiece + 32);
  size_t inPiece = 0;  // bytes of the data in the piece (prefixes not counted)
  auto append = [&](const char* p, size_t len, bool shown) {
    while (len > 0) {
      const size_t take = std::min(len, kTextPiece - inPiece);
      if (shown) piece.append(p, take);
      inPiece += take;
      p += take;
      len -= take;
      if (inPiece == kTextPiece) {
        out.text.push_back(std::move(piece));
        piece.clear();
        piece.reserve(kTextPiece + 32);
        inPiece = 0;
      }
    }
  };
  static constexpr char kCr = '\r';
  bool crThisBlock = false;  // the held CR (or one folded into it) is this block's

  size_t i = 0;
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(b[i]);
    if (c == '\r') {
      // A run of CRs is one, also across blocks. The CR itself waits for
      // the next byte: with an LF it makes CR LF, otherwise it ends the
      // line on its own (a numeric result code "0\r").
      if (!m_crHeld) {
        if (stamping && m_lineStart) piece += prefix();
        m_crHeld = true;
        m_prevCr = true;
        m_lineStart = false;
        first = false;
      }
      crThisBlock = true;
      ++i;
      continue;
    }
    if (c == '\n') {
      if (m_crHeld) {
        // A CR LF split between blocks shows as the LF alone, as it
        // always has: the CR was left out of the block it ended.
        if (crThisBlock) append(&kCr, 1, true);
        m_crHeld = false;
      } else if (stamping && m_lineStart) {
        piece += prefix();
      }
      append(b + i, 1, true);
      m_lineStart = m_prevCr;
      m_prevCr = false;
      first = false;
      ++i;
      continue;
    }
    // A NUL, or a run of plain bytes.
    size_t j = i + 1;
    if (c != 0)
      while (j < n && !kSpecial[static_cast<unsigned char>(b[j])]) ++j;
    if (m_crHeld) {  // a lone CR: the line has ended
      append(&kCr, 1, true);
      m_crHeld = false;
      m_lineStart = true;
    }
    if (stamping && m_lineStart) piece += prefix();
    append(b + i, j - i, c != 0);  // NUL stays out of the Text pane
    m_prevCr = m_lineStart = false;
    first = false;
    i = j;
  }
  if (!piece.empty()) out.text.push_back(std::move(piece));
  *endsCrLf = n >= 2 && b[n - 2] == '\r' && b[n - 1] == '\n';
}

bool CReceivedDataFormatter::ReleaseHeldCr() {
  if (!m_crHeld) return false;
  m_crHeld = false;
  m_lineStart = true;
  return true;
}

void CReceivedDataFormatter::FormatHex(const unsigned char* b, size_t n, const LocalTime& t,
                                       FormattedBlock& out) {
  size_t j = 0;
  bool firstPiece = true;
  while (j < n) {
    const size_t take = std::min(n - j, kHexPiece);
    std::string piece;
    const bool prefixed = m_hexLineStart;
    piece.resize((prefixed ? 14 : 0) + take * 3 + 2);
    char* p = piece.data();
    if (prefixed) {
      const std::string pre = firstPiece ? TimePrefix(t) : BlankPrefix();
      std::memcpy(p, pre.data(), 14);
      p += 14;
    }
    for (size_t k = 0; k < take; ++k, p += 3) std::memcpy(p, kHex.d[b[j + k]], 3);
    p[0] = '\r';
    p[1] = '\n';
    out.hex.push_back(std::move(piece));
    j += take;
    firstPiece = false;
  }
}

void CReceivedDataFormatter::SplitLog(const char* b, size_t n, FormattedBlock& out) {
  size_t start = 0;
  auto emit = [&](const char* p, size_t len) {
    std::string line;
    line.reserve(kReceivedLogPrefix.size() + m_logCarry.size() + len);
    line.append(kReceivedLogPrefix);
    line.append(m_logCarry);
    line.append(p, len);
    m_logCarry.clear();
    out.log.push_back(std::move(line));
  };
  // A CR LF split between the previous block and this one.
  if (!m_logCarry.empty() && m_logCarry.back() == '\r' && b[0] == '\n') {
    m_logCarry.pop_back();
    emit(b, 0);
    start = 1;
  }
  size_t pos = start;
  while (pos < n) {
    const void* hit = std::memchr(b + pos, '\r', n - pos);
    if (!hit) break;
    const size_t cr = static_cast<const char*>(hit) - b;
    if (cr + 1 < n && b[cr + 1] == '\n') {
      emit(b + start, cr - start);
      start = pos = cr + 2;
    } else {
      pos = cr + 1;
    }
  }
  m_logCarry.append(b + start, n - start);
  if (m_logCarry.size() > kLogCarryLimit) emit(b, 0);
}

bool CReceivedDataFormatter::TakeLogTail(std::string& line) {
  if (m_logCarry.empty()) return false;
  line.assign(kReceivedLogPrefix);
  line += m_logCarry;
  m_logCarry.clear();
  return true;
}

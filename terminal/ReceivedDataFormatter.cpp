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
  auto prefix = [&](bool first) -> const std::string& {
    if ((first && isEcho) || s.timeStampIn) {
      if (timePrefix.empty()) timePrefix = TimePrefix(t);
      return timePrefix;
    }
    return BlankPrefix();
  };

  std::string piece;
  piece.reserve(n < kTextPiece ? n + 32 : kTextPiece + 32);
  size_t inPiece = 0;  // folded bytes in the piece
  bool first = true;   // next folded byte is the block's first
  bool rawPrevCr = false;
  char last1 = 0, last2 = 0;  // last two folded bytes
  size_t folded = 0;

  size_t i = 0;
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(b[i]);
    if (c == '\r' && rawPrevCr) {  // fold a run of CRs into one
      ++i;
      continue;
    }
    size_t j = i + 1;
    if (!kSpecial[c])
      while (j < n && !kSpecial[static_cast<unsigned char>(b[j])]) ++j;
    // Bytes b[i..j) are one CR, LF, NUL, or a run of plain bytes.
    if (stamping && m_lineStart) piece += prefix(first);
    first = false;
    size_t k = i;
    while (k < j) {
      const size_t take = std::min(j - k, kTextPiece - inPiece);
      if (c != 0) piece.append(b + k, take);  // NUL stays out of the Text pane
      inPiece += take;
      k += take;
      if (inPiece == kTextPiece) {
        out.text.push_back(std::move(piece));
        piece.clear();
        piece.reserve(kTextPiece + 32);
        inPiece = 0;
      }
    }
    folded += j - i;
    if (j - i >= 2) {
      last2 = b[j - 2];
      last1 = b[j - 1];
    } else {
      last2 = last1;
      last1 = static_cast<char>(c);
    }
    if (c == '\r') {
      m_prevCr = true;
      m_lineStart = false;
    } else if (c == '\n') {
      m_lineStart = m_prevCr;
      m_prevCr = false;
    } else {
      m_prevCr = m_lineStart = false;
    }
    rawPrevCr = (c == '\r');
    i = j;
  }
  if (!piece.empty()) {
    // A lone CR at the end of a block is not shown: the LF of the next block
    // makes the line break.
    if (piece.back() == '\r') piece.pop_back();
    if (!piece.empty()) out.text.push_back(std::move(piece));
  }
  *endsCrLf = folded >= 2 && last2 == '\r' && last1 == '\n';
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

#include "PaneQueue.h"

#include <algorithm>
#include <limits>

std::string PaneLineBreaks(std::string_view bytes, bool& pendingCr) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    if (c == '\r') {
      out += '\n';
      pendingCr = true;
      continue;
    }
    if (c == '\n') {
      if (!pendingCr) out += '\n';
    } else if (c != '\0') {
      out += c;
    }
    pendingCr = false;
  }
  return out;
}

namespace {

// PaneLineBreaks, the Latin-1 widening and the display lines' bound
// (lineChars, 0 for none; column carries the last line's length) in one
// pass: module bytes are the bulk of what the panes get.
QString LatinPaneText(std::string_view bytes, bool& pendingCr, qsizetype& lines, qsizetype lineChars,
                      qsizetype& column) {
  const qsizetype n = static_cast<qsizetype>(bytes.size());
  QString out(lineChars > 0 ? n + n / lineChars + 1 : n, Qt::Uninitialized);
  char16_t* const begin = reinterpret_cast<char16_t*>(out.data());
  char16_t* d = begin;
  const qsizetype wrap = lineChars > 0 ? lineChars : std::numeric_limits<qsizetype>::max();
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\r') {
      *d++ = u'\n';
      ++lines;
      column = 0;
      pendingCr = true;
      continue;
    }
    if (c == '\n') {
      if (!pendingCr) {
        *d++ = u'\n';
        ++lines;
        column = 0;
      }
    } else if (c != 0) {
      if (column >= wrap) {  // the line goes on in the next display line
        *d++ = u'\n';
        ++lines;
        column = 0;
      }
      // A control character other than the tab has no glyph: the text
      // layout would search every fallback font for it at each layout.
      *d++ = (c < 0x20 && c != '\t') || (c >= 0x7f && c < 0xa0) ? u'\ufffd' : c;
      ++column;
    }
    pendingCr = false;
  }
  out.truncate(d - begin);
  return out;
}

// The display lines' bound for text already widened (the terminal's
// notices); never between the two halves of a surrogate pair.
QString BoundLines(const QString& text, qsizetype lineChars, qsizetype& column, qsizetype& lines) {
  if (lineChars <= 0) return text;
  QString out;
  out.reserve(text.size() + text.size() / lineChars + 1);
  for (const QChar ch : text) {
    if (ch == u'\n') {
      column = 0;
    } else {
      if (column >= lineChars && !ch.isLowSurrogate()) {
        out += QChar(u'\n');
        ++lines;
        column = 0;
      }
      ++column;
    }
    out += ch;
  }
  return out;
}

qsizetype LineBreaks(const QChar* p, qsizetype n) {
  return std::count(p, p + n, QChar(u'\n'));
}

}  // namespace

CPaneQueue::CPaneQueue(std::function<void()> wake, std::function<void(const std::string&)> logError)
    : m_wake(std::move(wake)), m_logError(std::move(logError)) {
  m_text.lineChars = kLineChars;
}

void CPaneQueue::Post(std::vector<PanePiece>&& pieces) {
  bool wake = false;
  {
    std::lock_guard<std::mutex> lk(m_mu);
    for (const PanePiece& piece : pieces) AddLocked(Of(piece.pane), piece.style, piece.bytes);
    for (Pending* p : {&m_text, &m_hex}) DropPastBoundLocked(*p);
    const bool queued = !m_text.chunks.empty() || !m_hex.chunks.empty() || m_text.clearFirst ||
                        m_hex.clearFirst;
    wake = queued && !m_wakeAsked;
    m_wakeAsked = m_wakeAsked || queued;
  }
  if (wake) m_wake();
}

void CPaneQueue::AddLocked(Pending& p, PieceStyle style, std::string_view bytes) {
  QString text;
  qsizetype lines = 0;
  if (style == PieceStyle::Notice) {
    // The terminal's own words are UTF-8: they may name a character that
    // has no single-byte form.
    const std::string broken = PaneLineBreaks(bytes, p.pendingCr);
    text = QString::fromUtf8(broken.data(), static_cast<qsizetype>(broken.size()));
    // A notice starts a line of its own, also after a line the module left
    // unended (a prompt, a stream without line ends).
    if (p.column > 0 && !text.isEmpty()) {
      text.prepend(QChar(u'\n'));
      p.column = 0;
    }
    lines = LineBreaks(text.constData(), text.size());
    text = BoundLines(text, p.lineChars, p.column, lines);
  } else {
    text = LatinPaneText(bytes, p.pendingCr, lines, p.lineChars, p.column);
  }
  if (text.isEmpty()) return;
  p.chars += text.size();
  p.lines += lines;
  if (!p.chunks.empty() && p.chunks.back().style == style &&
      p.chunks.back().text.size() < kChunkChars) {
    p.chunks.back().text += text;
    p.chunks.back().lines += lines;
  } else {
    p.chunks.push_back({style, std::move(text), lines});
  }
}

void CPaneQueue::DropPastBoundLocked(Pending& p) {
  if (p.boundLines <= 0) return;
  // Like the pane's own trim, only once a quarter over, so that dropping
  // stays rare.
  if (p.lines <= p.boundLines + p.boundLines / 4 && p.chars <= p.boundChars + p.boundChars / 4)
    return;
  bool dropped = false;
  bool endsLine = true;  // the text dropped last ended its line
  // A chunk goes when what follows it holds at least as many lines or
  // characters as the pane keeps: the pane would drop it after adding it.
  while (p.chunks.size() > 1) {
    const Chunk& front = p.chunks.front();
    if (p.lines - front.lines < p.boundLines && p.chars - front.text.size() < p.boundChars) break;
    p.lines -= front.lines;
    p.chars -= front.text.size();
    endsLine = front.text.endsWith(QChar(u'\n'));
    p.chunks.pop_front();
    dropped = true;
  }
  if (!dropped) return;
  p.clearFirst = true;
  // The pane should not start with the end of a line whose start went.
  Chunk& front = p.chunks.front();
  const qsizetype lineEnd = endsLine ? -1 : front.text.indexOf(QChar(u'\n'));
  if (lineEnd >= 0 && lineEnd + 1 < front.text.size()) {
    front.text.remove(0, lineEnd + 1);
    front.lines -= 1;
    p.lines -= 1;
    p.chars -= lineEnd + 1;
  }
}

void CPaneQueue::SetBound(PaneId pane, qsizetype lines, qsizetype chars) {
  std::lock_guard<std::mutex> lk(m_mu);
  Pending& p = Of(pane);
  p.boundLines = std::max<qsizetype>(0, lines);
  p.boundChars = std::max<qsizetype>(0, chars);
}

void CPaneQueue::TakeLocked(Pending& p, qsizetype max, PaneTake& out) {
  out.clearFirst = p.clearFirst;
  p.clearFirst = false;
  qsizetype taken = 0;
  while (!p.chunks.empty() && taken < max) {
    Chunk& front = p.chunks.front();
    qsizetype n = std::min(front.text.size(), max - taken);
    if (n < front.text.size()) {
      // Never between the two halves of a surrogate pair.
      if (front.text.at(n - 1).isHighSurrogate()) n = n > 1 ? n - 1 : n + 1;
      const qsizetype lines = LineBreaks(front.text.constData(), n);
      out.chunks.push_back({front.style, front.text.left(n)});
      front.text.remove(0, n);
      front.lines -= lines;
      p.lines -= lines;
      p.chars -= n;
      taken += n;
      break;
    }
    taken += n;
    p.chars -= n;
    p.lines -= front.lines;
    out.chunks.push_back({front.style, std::move(front.text)});
    p.chunks.pop_front();
  }
}

bool CPaneQueue::Take(PaneId pane, qsizetype max, PaneTake& out) {
  std::lock_guard<std::mutex> lk(m_mu);
  TakeLocked(Of(pane), max, out);
  const bool left = !m_text.chunks.empty() || !m_hex.chunks.empty() || m_text.clearFirst ||
                    m_hex.clearFirst;
  if (!left) m_wakeAsked = false;
  return left;
}

bool CPaneQueue::RestWhileWaiting(PaneId waiting) {
  std::lock_guard<std::mutex> lk(m_mu);
  const Pending& other = Of(waiting == PaneId::Text ? PaneId::Hex : PaneId::Text);
  if (!other.chunks.empty() || other.clearFirst) return false;
  m_wakeAsked = false;
  return true;
}

void CPaneQueue::PanesCleared() {
  std::lock_guard<std::mutex> lk(m_mu);
  for (Pending* p : {&m_text, &m_hex})
    if (p->chunks.empty()) {
      p->pendingCr = false;
      p->column = 0;  // the line's start went with the cleared text
    }
}

qsizetype CPaneQueue::QueuedChars(PaneId pane) {
  std::lock_guard<std::mutex> lk(m_mu);
  return Of(pane).chars;
}

// The queue that carries pane text to the user-interface thread: order,
// coalescing, the line-break rule, turns of bounded size, and what it drops
// when it holds more than a pane keeps.
#include "PaneQueue.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <random>
#include <thread>

namespace {

struct Queue {
  int wakes = 0;
  std::vector<std::string> errors;
  CPaneQueue q{[this] { ++wakes; }, [this](const std::string& m) { errors.push_back(m); }};

  void Text(const std::string& bytes, PieceStyle style = PieceStyle::Received) {
    q.Post({{PaneId::Text, style, bytes}});
  }
  // Everything queued, as one text per pane, in the order taken.
  static QString Joined(const PaneTake& t) {
    QString s;
    for (const PaneChunk& c : t.chunks) s += c.text;
    return s;
  }
};

// Everything queued for both panes; true when anything is left.
bool Take(CPaneQueue& q, PaneTake& text, PaneTake& hex) {
  q.Take(PaneId::Text, 1 << 30, text);
  return q.Take(PaneId::Hex, 1 << 30, hex);
}

// The reference: the byte-wise line-break rule, then Latin-1, a control
// character but the tab (it has no glyph) shown as U+FFFD.
QString Reference(const std::vector<std::string>& pieces) {
  bool cr = false;
  std::string all;
  for (const std::string& p : pieces) all += PaneLineBreaks(p, cr);
  QString s = QString::fromLatin1(all.data(), static_cast<qsizetype>(all.size()));
  for (QChar& c : s)
    if ((c.unicode() < 0x20 && c != u'\t' && c != u'\n') || (c.unicode() >= 0x7f && c.unicode() < 0xa0))
      c = QChar(0xfffd);
  return s;
}

// Thousands of blocks from another thread, with echoes between them: one
// wake, and the text taken in one turn is every byte in the order posted,
// in a few chunks (one per change of style, or per 64 Ki characters).
TEST(PaneQueue, ManyBlocksCoalesceInOrder) {
  Queue t;
  std::vector<std::string> pieces;
  std::vector<PieceStyle> styles;
  std::mt19937 rng(7);
  for (int i = 0; i < 5000; ++i) {
    std::string s = "+CSQ: " + std::to_string(i) + ",99";
    // Line ends of every kind, split anywhere between blocks.
    const std::string ends[] = {"\r\n", "\r", "\n", "\r\r\n", "", std::string("\0x", 2)};
    s += ends[rng() % 6];
    pieces.push_back(s);
    styles.push_back(i % 1000 == 999 ? PieceStyle::LocalEcho : PieceStyle::Received);
  }
  std::thread poster([&] {
    for (size_t i = 0; i < pieces.size(); ++i) t.Text(pieces[i], styles[i]);
  });
  poster.join();
  EXPECT_EQ(t.wakes, 1);

  PaneTake text, hex;
  EXPECT_FALSE(Take(t.q, text, hex));
  EXPECT_FALSE(text.clearFirst);
  EXPECT_TRUE(hex.Empty());
  EXPECT_EQ(Queue::Joined(text), Reference(pieces));
  // Five echoes make ten runs of one style; a run is cut only where a chunk
  // is full.
  EXPECT_GE(text.chunks.size(), 10u);
  EXPECT_LE(text.chunks.size(), 10u + static_cast<size_t>(Reference(pieces).size() / CPaneQueue::kChunkChars));
  for (size_t i = 1; i < text.chunks.size(); ++i) {
    if (text.chunks[i].style == text.chunks[i - 1].style) {
      EXPECT_GE(text.chunks[i - 1].text.size(), CPaneQueue::kChunkChars);
    }
  }

  // Emptied: the next post asks for a turn again.
  t.Text("OK\r\n");
  EXPECT_EQ(t.wakes, 2);
}

// The one-pass conversion agrees with the byte-wise rule for any bytes and
// any split into pieces, also across the pieces (a CR LF split between two).
TEST(PaneQueue, LineBreaksAndLatin1AgreeWithTheByteRule) {
  std::mt19937 rng(11);
  const char alphabet[] = {'\r', '\n', '\0', 'a', 'Z', ' ', '\xe9', '\xff', '\x1a', '\t', '\x7f', '\x85', '\xa0'};
  for (int round = 0; round < 200; ++round) {
    Queue t;
    std::vector<std::string> pieces;
    for (int i = 0; i < 20; ++i) {
      std::string s;
      for (size_t n = rng() % 12; n > 0; --n) s += alphabet[rng() % sizeof alphabet];
      pieces.push_back(s);
      t.Text(s);
    }
    PaneTake text, hex;
    Take(t.q, text, hex);
    ASSERT_EQ(Queue::Joined(text), Reference(pieces)) << round;
  }
  // The terminal's own notices are UTF-8.
  Queue t;
  t.Text("*** \xe2\x80\x9c\xe2\x82\xac\xe2\x80\x9d (U+20AC)\r\n", PieceStyle::Notice);
  PaneTake text, hex;
  Take(t.q, text, hex);
  EXPECT_EQ(Queue::Joined(text), QString::fromUtf8("*** \u201c\u20ac\u201d (U+20AC)\n"));
}

// A line longer than the Text pane's display line goes on in the next
// display line, wherever the blocks split it; a line end starts a new one,
// and without the breaks the text is every byte in order. The Hex pane's
// lines are left as they come.
TEST(PaneQueue, LongLinesAreCutIntoDisplayLinesOfTheTextPane) {
  constexpr qsizetype kLine = CPaneQueue::kLineChars;
  Queue t;
  std::mt19937 rng(5);
  std::string stream;
  std::vector<std::string> pieces;
  for (size_t total = 0; total < 5 * kLine + 100;) {
    std::string s;
    for (size_t n = 1 + rng() % 700; n > 0; --n) s += static_cast<char>(0xa0 + rng() % 0x60);  // no control character
    total += s.size();
    pieces.push_back(s);
    t.Text(s);
  }
  pieces.push_back("\r\nshort\r\n" + std::string(kLine, 'y') + "\r\n");
  t.Text(pieces.back());
  t.q.Post({{PaneId::Hex, PieceStyle::ReceivedHex, std::string(3 * kLine, 'h') + "\r\n"}});
  PaneTake text, hex;
  Take(t.q, text, hex);
  const QStringList lines = Queue::Joined(text).split(QChar(u'\n'));
  ASSERT_EQ(lines.size(), 9);  // five full, the rest; short; the y line, whole; the empty end
  for (int i = 0; i < 5; ++i) EXPECT_EQ(lines[i].size(), kLine) << i;
  EXPECT_EQ(lines[5].size(), Reference(pieces).indexOf(QChar(u'\n')) - 5 * kLine);
  EXPECT_EQ(lines[6], "short");
  EXPECT_EQ(lines[7], QString(kLine, QChar(u'y')));  // exactly one display line: no empty one after it
  EXPECT_EQ(lines.mid(0, 6).join(QString()) + "\n" + lines.mid(6).join(QChar(u'\n')), Reference(pieces));
  EXPECT_EQ(Queue::Joined(hex).size(), 3 * kLine + 1);

  // The terminal's notices too, never between the halves of a pair.
  Queue n;
  std::string wide(kLine - 1, 'n');
  wide += "\xf0\x9f\x98\x80\xf0\x9f\x98\x80";  // U+1F600 twice: four UTF-16 units
  n.Text(wide, PieceStyle::Notice);
  PaneTake nt, nh;
  Take(n.q, nt, nh);
  const QStringList cut = Queue::Joined(nt).split(QChar(u'\n'));
  ASSERT_EQ(cut.size(), 2);
  EXPECT_EQ(cut[0].size(), kLine + 1);
  EXPECT_TRUE(cut[1].front().isHighSurrogate());
  EXPECT_EQ(cut.join(QString()), QString::fromUtf8(wide));
}

// A turn takes at most its share of each pane; the rest stays, in order,
// and no wake comes for it: the user-interface thread asks for the next
// turn itself.
TEST(PaneQueue, TurnsTakeTheirShareAndLeaveTheRestInOrder) {
  Queue t;
  std::string all;
  for (int i = 0; i < 3000; ++i) all += "line " + std::to_string(i) + "\r\n";
  t.Text(all);
  t.q.Post({{PaneId::Hex, PieceStyle::ReceivedHex, std::string(100, 'h')}});
  // A character outside the basic plane is never split at a turn's edge.
  const std::string grin = "\xf0\x9f\x98\x80";  // U+1F600, two UTF-16 units
  t.Text(grin + grin, PieceStyle::Notice);

  QString got;
  int turns = 0;
  bool left = true;
  while (left) {
    PaneTake text, hex;
    const bool textLeft = t.q.Take(PaneId::Text, 1001, text);
    left = t.q.Take(PaneId::Hex, 30, hex);
    EXPECT_TRUE(left || !textLeft);
    qsizetype n = 0;
    for (const PaneChunk& c : text.chunks) n += c.text.size();
    EXPECT_LE(n, 1002);  // one more only to keep a pair whole
    ASSERT_FALSE(n == 0 && left && t.q.QueuedChars(PaneId::Text) > 0) << "no progress";
    for (const PaneChunk& c : text.chunks) {
      ASSERT_FALSE(c.text.isEmpty());
      EXPECT_FALSE(c.text.back().isHighSurrogate());
      got += c.text;
    }
    ++turns;
  }
  EXPECT_EQ(got, Reference({all}) + QString::fromUtf8(grin + grin));
  EXPECT_GT(turns, 20);
  EXPECT_EQ(t.wakes, 1);
  EXPECT_EQ(t.q.QueuedChars(PaneId::Text), 0);
  EXPECT_EQ(t.q.QueuedChars(PaneId::Hex), 0);
}

// Fallen far behind: the queue keeps no more than the pane would, from a
// line start, newest last, and tells the pane to drop what it shows. A pane
// that keeps everything loses nothing.
TEST(PaneQueue, TextPastThePanesBoundIsDroppedBeforeItIsAdded) {
  Queue t;
  t.q.SetBound(PaneId::Text, 1000, 128000);
  std::string block;
  for (int i = 0; i < 100000; ++i) {
    block += "+CREG: 1," + std::to_string(i) + "\r\n";
    if (block.size() > 3000) {
      t.Text(block);
      block.clear();
    }
  }
  t.Text(block);
  PaneTake text, hex;
  Take(t.q, text, hex);
  EXPECT_TRUE(text.clearFirst);
  const QString kept = Queue::Joined(text);
  const qsizetype lines = kept.count(QChar(u'\n'));
  EXPECT_GE(lines, 1000);
  EXPECT_LE(lines, 1250 + CPaneQueue::kChunkChars / 10);
  EXPECT_TRUE(kept.startsWith("+CREG: 1,")) << kept.left(20).toStdString();
  EXPECT_TRUE(kept.endsWith("+CREG: 1,99999\n"));
  // What is kept is the stream's end, whole.
  const int first = kept.section(QChar(u','), 1, 1).section(QChar(u'\n'), 0, 0).toInt();
  EXPECT_EQ(lines, 100000 - first);

  // A long line without line ends: the newest characters stay.
  Queue wide;
  wide.q.SetBound(PaneId::Hex, 10, 1280);
  for (int i = 0; i < 100; ++i)
    wide.q.Post({{PaneId::Hex, PieceStyle::ReceivedHex, std::string(1000, static_cast<char>('a' + i % 26))}});
  EXPECT_LE(wide.q.QueuedChars(PaneId::Hex), 1280 * 5 / 4 + CPaneQueue::kChunkChars);
  PaneTake none, wideHex;
  Take(wide.q, none, wideHex);
  EXPECT_TRUE(wideHex.clearFirst);
  EXPECT_TRUE(Queue::Joined(wideHex).endsWith(QString(1000, QChar(u'a' + 99 % 26))));

  Queue all;
  all.q.SetBound(PaneId::Text, 0, 0);
  for (int i = 0; i < 2000; ++i) all.Text("line\r\n");
  PaneTake everything, h;
  Take(all.q, everything, h);
  EXPECT_FALSE(everything.clearFirst);
  EXPECT_EQ(Queue::Joined(everything).count(QChar(u'\n')), 2000);
}

// Clearing the panes: a CR whose line break was shown went with the cleared
// text, so the LF after it is a line break of its own; a CR still queued
// keeps its LF.
TEST(PaneQueue, ClearingForgetsOnlyACrAlreadyShown) {
  Queue shown;
  shown.Text("0\r");
  PaneTake a, b;
  Take(shown.q, a, b);
  shown.q.PanesCleared();
  shown.Text("\nOK\r\n");
  PaneTake c, d;
  Take(shown.q, c, d);
  EXPECT_EQ(Queue::Joined(c), "\nOK\n");

  Queue queued;
  queued.Text("0\r");
  queued.q.PanesCleared();
  queued.Text("\nOK\r\n");
  PaneTake e, f;
  Take(queued.q, e, f);
  EXPECT_EQ(Queue::Joined(e), "0\nOK\n");
}

}  // namespace

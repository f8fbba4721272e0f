#include "SequenceRunner.h"

#include <algorithm>

#include "CommandModel.h"
#include "CommandTokens.h"
#include "ExecuteLogic.h"

namespace {

bool EndsWithMs(std::string_view s) { return s.size() >= 3 && s.substr(s.size() - 3) == "ms]"; }

}  // namespace

int SequencePauseMarker(std::string_view text) {
  // A negative marker would end the run without a word; it is no marker.
  const int ms = FindDelayMarker(text).delayMs;
  return ms > 0 ? ms : 0;
}

bool IsRunnableItem(const CommandNode& n) { return !n.data.bDisabled && !IsCommentText(n.text); }

CSequenceRunner::CSequenceRunner(ISequenceTree& tree, ISequenceTimer& timer, ISequenceTarget& target)
    : m_tree(tree), m_timer(timer), m_target(target) {}

const CommandNode* CSequenceRunner::NextSibling(const CommandNode& n) {
  if (!n.parent) return m_tree.NextTopLevel(n);
  const auto& kids = n.parent->children;
  const size_t at = static_cast<size_t>(n.IndexInParent()) + 1;
  return at < kids.size() ? kids[at].get() : nullptr;
}

const CommandNode* CSequenceRunner::FirstRunnableChild(const CommandNode& group) const {
  for (const auto& c : group.children)
    if (IsRunnableItem(*c)) return c.get();
  return nullptr;
}

void CSequenceRunner::StartSequence(int n, const CommandNode* first) {
  Start(n, false, first ? first : m_tree.SelectedItem());
}

void CSequenceRunner::StartLooping(int n, const CommandNode* first) {
  // Nothing to loop over: the present run, if any, goes on.
  const CommandNode* sel = first ? first : m_tree.SelectedItem();
  if (!sel || sel->children.empty()) return;
  Start(n, true, sel);
}

void CSequenceRunner::Start(int n, bool loop, const CommandNode* sel) {
  // A run that exists ends first, whatever comes of the new start; so a
  // sequence started during a loop is no loop.
  EndRun();
  m_nSeqGroup = 0;
  if (!sel || sel->children.empty()) {
    Publish();
    return;
  }
  n = std::clamp(n, 1, kMaxSequenceGroups);
  m_nSeqGroups = n;
  // Group 1 is the one asked for, the others its following siblings; the chain
  // stops at the first missing one.
  std::array<const CommandNode*, kMaxSequenceGroups> roots{};
  roots[0] = sel;
  for (int k = 1; k < n && roots[static_cast<size_t>(k - 1)]; ++k)
    roots[static_cast<size_t>(k)] = NextSibling(*roots[static_cast<size_t>(k - 1)]);

  const int timerSeqMs = m_target.TimerSeq() * 1000;
  for (size_t k = 0; k < roots.size(); ++k) {
    const int marker = roots[k] ? SequencePauseMarker(roots[k]->text) : 0;
    m_nSeqDelay[k] = marker > 0 ? marker : timerSeqMs;
    m_hSeqFirst[k] = roots[k] ? FirstRunnableChild(*roots[k]) : nullptr;
  }
  const CommandNode* first = m_hSeqFirst[0];
  if (!first) {
    Publish();  // nothing runs, nothing is said
    return;
  }
  m_bSequencing = true;
  m_bLooping = loop;
  m_hSeqItem = first;
  m_bSequenceEnded = false;
  m_nSeqGroup = 1;
  const int own = SequencePauseMarker(first->text);
  m_nSeqDue = own > 0 ? own : m_nSeqDelay[0];
  m_running = true;
  ++m_generation;
  m_timer.Arm(0, m_generation);  // the first command goes at once
  Publish();
}

void CSequenceRunner::StopSequence() {
  EndRun();
  Publish();
}

void CSequenceRunner::StopLooping() {
  EndRun();
  Publish();
}

void CSequenceRunner::EndRun() {
  if (m_running) m_timer.Cancel();
  ++m_generation;  // a firing already on its way finds another generation
  m_running = false;
  m_bSequencing = false;
  m_bLooping = false;
}

void CSequenceRunner::OnTimer(uint64_t generation) {
  if (generation != m_generation || !m_running || m_bSequenceEnded) return;
  SequenceStep();
  Publish();
}

void CSequenceRunner::SequenceStep() {
  const CommandNode* cur = m_hSeqItem;
  if (!cur) {
    EndRun();
    return;
  }
  const int64_t began = m_timer.NowUs();
  const int timerSeqMs = m_target.TimerSeq() * 1000;
  int g = m_nSeqGroup;

  // The next command: a following runnable sibling, else the first of the
  // next group that has one, else (looping) the same from group 1 on. Every
  // group is passed over at most once.
  const CommandNode* next = nullptr;
  for (const CommandNode* s = NextSibling(*cur); s && !next; s = NextSibling(*s))
    if (IsRunnableItem(*s)) next = s;
  for (int k = g, visited = 0; !next && visited < m_nSeqGroups; ++visited) {
    if (++k > m_nSeqGroups) {
      if (!m_bLooping) break;
      k = 1;
    }
    if (const CommandNode* f = m_hSeqFirst[static_cast<size_t>(k - 1)]) {
      next = f;
      g = k;
    }
  }

  // The pause after the next command: its own marker; a text that ends like
  // a marker but is none gets TimerSeq, any other its group's pause.
  int pause = timerSeqMs;
  if (next && !next->text.empty()) {
    if (EndsWithMs(next->text)) {
      const int own = SequencePauseMarker(next->text);
      pause = own > 0 ? own : timerSeqMs;
    } else {
      pause = m_nSeqDelay[static_cast<size_t>(g - 1)];
    }
  }

  // Run the current command: shown in the command line without its marker,
  // tokens as bytes, and sent when it is a command and the module is there.
  const uint64_t generation = m_generation;
  if (!IsCommentText(cur->text)) {
    std::string text = CutDelayMarker(cur->text);
    if (cur->look.hasFont) text = TreeToCommandLine(text);
    m_target.SetCommandLine(text);
    if (cur->children.empty() && m_target.IsConnected() && !text.empty() && !cur->data.bDisabled)
      m_target.Execute();
  }
  if (generation != m_generation) return;  // stopped meanwhile

  if (next) {
    m_hSeqItem = next;
  } else {
    m_bSequencing = false;
    m_bSequenceEnded = true;
  }
  if (m_bSequenceEnded || m_nSeqDue < 1) {
    EndRun();
    return;
  }
  // The settle time follows every command, then the command's pause, both
  // counted from the start of this step.
  const int64_t spentMs = (m_timer.NowUs() - began + 500) / 1000;
  const int64_t due = kSequenceSettleMs + static_cast<int64_t>(m_nSeqDue) - spentMs;
  m_timer.Arm(static_cast<int>(std::max<int64_t>(0, due)), m_generation);
  m_nSeqDue = pause;
  m_nSeqGroup = g;
}

void CSequenceRunner::Publish() {
  if (m_shownRunning == m_running && m_shownSequencing == m_bSequencing && m_shownLooping == m_bLooping) return;
  m_shownRunning = m_running;
  m_shownSequencing = m_bSequencing;
  m_shownLooping = m_bLooping;
  m_target.RunStateChanged(m_running, m_bSequencing, m_bLooping);
}

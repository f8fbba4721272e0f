#pragma once
// Sequencing and looping of the command tree's groups: one to five
// consecutive groups (items with children) run their commands one after the
// other, once or over and over, with a pause after each command. The pause
// comes from the command's delay marker, else its group's marker, else the
// TimerSeq setting; 100 ms of settle time follow every command on top. The
// next step is due that long after the step before it began, so the time a
// step takes (the command line, Execute) does not add up over a loop.
//
// Plain C++: the tree, the timer and the terminal are small interfaces, so
// a test drives a run with fake time and records what was sent. The
// terminal's driver (SequenceDriver) gives it a single-shot QTimer.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

struct CommandNode;

inline constexpr int kSequenceSettleMs = 100;
inline constexpr int kMaxSequenceGroups = 5;

// The pause a text's delay marker asks for, 0 when it has none. A marker of
// 0 or less is no pause marker.
int SequencePauseMarker(std::string_view text);

// A command a run may take: enabled and no comment.
bool IsRunnableItem(const CommandNode& n);

// The tree as a run sees it. Items below the top level know their parent;
// the order of the top level is the tree's.
class ISequenceTree {
 public:
  virtual ~ISequenceTree() = default;
  virtual const CommandNode* SelectedItem() = 0;
  virtual const CommandNode* NextTopLevel(const CommandNode& root) = 0;
};

// A single-shot timer and its clock. Arm replaces an armed one; the
// generation comes back with the firing, so a firing of an older run is
// recognised and ignored.
class ISequenceTimer {
 public:
  virtual ~ISequenceTimer() = default;
  virtual void Arm(int delayMs, uint64_t generation) = 0;
  virtual void Cancel() = 0;
  // Monotonic time in microseconds.
  virtual int64_t NowUs() = 0;
};

// The terminal as a run sees it.
class ISequenceTarget {
 public:
  virtual ~ISequenceTarget() = default;
  virtual bool IsConnected() = 0;
  // The TimerSeq setting, in seconds.
  virtual int TimerSeq() = 0;
  // Puts bytes into the command line, and sends the command line.
  virtual void SetCommandLine(const std::string& bytes) = 0;
  virtual void Execute() = 0;
  // After every start, stop, step and end that changed the run state.
  virtual void RunStateChanged(bool running, bool sequencing, bool looping) = 0;
};

class CSequenceRunner {
 public:
  CSequenceRunner(ISequenceTree& tree, ISequenceTimer& timer, ISequenceTarget& target);

  // The menu's commands, on group first (null: the selected group) and up
  // to n - 1 following sibling groups (n from 1 to 5). A start while a run
  // exists ends that run first.
  void StartSequence(int n, const CommandNode* first = nullptr);
  void StartLooping(int n, const CommandNode* first = nullptr);
  // Both end any run at once and clear both run flags: nothing is sent
  // after them.
  void StopSequence();
  void StopLooping();

  // The timer fired.
  void OnTimer(uint64_t generation);

  // m_hSequenceTimer of old: a run exists (the terminal is busy).
  bool Running() const { return m_running; }
  bool Sequencing() const { return m_bSequencing; }
  bool Looping() const { return m_bLooping; }
  uint64_t Generation() const { return m_generation; }
  // The command the next step runs, and its group (1 to 5).
  const CommandNode* CurrentItem() const { return m_hSeqItem; }
  int CurrentGroup() const { return m_nSeqGroup; }
  int GroupCount() const { return m_nSeqGroups; }
  // First runnable command and pause of group k (0-based).
  const CommandNode* GroupFirst(int k) const { return m_hSeqFirst[static_cast<size_t>(k)]; }
  int GroupDelay(int k) const { return m_nSeqDelay[static_cast<size_t>(k)]; }

 private:
  void Start(int n, bool loop, const CommandNode* sel);
  void EndRun();
  void SequenceStep();
  const CommandNode* NextSibling(const CommandNode& n);
  const CommandNode* FirstRunnableChild(const CommandNode& group) const;
  void Publish();

  ISequenceTree& m_tree;
  ISequenceTimer& m_timer;
  ISequenceTarget& m_target;

  bool m_running = false;
  bool m_bSequencing = false;
  bool m_bLooping = false;
  bool m_bSequenceEnded = false;
  uint64_t m_generation = 0;

  const CommandNode* m_hSeqItem = nullptr;
  std::array<const CommandNode*, kMaxSequenceGroups> m_hSeqFirst{};
  std::array<int, kMaxSequenceGroups> m_nSeqDelay{};
  int m_nSeqGroups = 0;
  int m_nSeqGroup = 0;
  int m_nSeqDue = 0;  // pause after m_hSeqItem

  // What the target was told last.
  bool m_shownRunning = false, m_shownSequencing = false, m_shownLooping = false;
};

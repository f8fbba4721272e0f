#include "HeapAhead.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#ifdef __GLIBC__
#include <malloc.h>
#include <unistd.h>
#endif

namespace {

// The C library would hand large buffers back to the system when they are
// freed and map fresh pages for the next. Large buffers come from the heap
// instead, the heap is never given back (so it only grows, which the
// worker relies on), and every thread takes from that one heap: a thread's
// heap of its own is unmapped once it is empty, so the receive thread's
// blocks landed on fresh pages again and again, under g_serialLock. Set
// before main, before any thread has taken a heap.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define QUILLON_HEAP_AHEAD 1
const bool g_heapKept = [] {
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, -1);
  mallopt(M_ARENA_MAX, 1);
  return true;
}();
#endif

// The worker that touches the heap ahead of the threads that use it: one
// thread for the run, owned here and joined at the program's end.
class HeapToucher {
 public:
  ~HeapToucher() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_stop = true;
    }
    m_wake.notify_one();
    if (m_worker.joinable()) m_worker.join();
  }
  void Touch(char* from, char* end) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_ranges.push_back({from, end});
      if (!m_worker.joinable()) m_worker = std::thread([this] { Run(); });
    }
    m_wake.notify_one();
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
      m_wake.wait(lock, [this] { return m_stop.load() || !m_ranges.empty(); });
      if (m_stop) return;
      const auto [from, end] = m_ranges.front();
      m_ranges.pop_front();
      lock.unlock();
      // Low addresses first: the heap hands out its free top from there.
      for (char* p = from; p < end && !m_stop.load(std::memory_order_relaxed); p += 4096)
        __atomic_fetch_add(p, 0, __ATOMIC_RELAXED);
      lock.lock();
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<std::pair<char*, char*>> m_ranges;
  std::atomic<bool> m_stop{false};
  std::thread m_worker;
};

}  // namespace

bool HeapAhead::Active() {
#ifdef QUILLON_HEAP_AHEAD
  return true;
#else
  return false;
#endif
}

void HeapAhead::Prepare() {
#ifdef QUILLON_HEAP_AHEAD
  // Whatever the heap must grow for lands on pages never touched, and a
  // copy into them takes a fault a page. So the heap's free top is kept at
  // least kLow large, and grown by kReserve when it is not, before anybody
  // needs it; the worker touches what is new: an atomic add of 0 per page,
  // which leaves memory handed out meanwhile as it is.
  constexpr size_t kLow = 40u << 20;
  constexpr size_t kReserve = 48u << 20;
  // The receive thread calls this holding g_serialLock: it never waits
  // for another caller, whose look at the heap serves it as well.
  static std::mutex mutex;
  std::unique_lock<std::mutex> lock(mutex, std::try_to_lock);
  if (!lock.owns_lock()) return;
  static char* touched = nullptr;  // the heap is touched up to here
  static char* stuckAt = nullptr;  // a reserve left the heap's end here
  char* const before = static_cast<char*>(sbrk(0));
  if (!touched) touched = before;
  if (before != stuckAt && mallinfo2().keepcost < kLow) {
    // Through a volatile, or the compiler drops the pair as unused.
    void* volatile block = std::malloc(kReserve);
    std::free(block);
    // A free block that large elsewhere served it: the heap did not grow,
    // nor will it until something else grows it.
    if (static_cast<char*>(sbrk(0)) == before) stuckAt = before;
  }
  char* const end = static_cast<char*>(sbrk(0));
  if (end <= touched) return;
  char* const from = touched;
  touched = end;
  static HeapToucher toucher;
  toucher.Touch(from, end);
#endif
}


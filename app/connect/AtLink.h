#pragma once
// The small part of the AT channel that Connect, identification, the
// receive loop and Disconnect use. The sequences run over this so that tests
// can script a module without real waiting; AtChannelLink puts it over a
// CAtChannel.

#include <cstdint>
#include <string>
#include <string_view>

class IAtLink {
 public:
  virtual ~IAtLink() = default;

  virtual bool IsOpen() = 0;
  // Queues the bytes (log flag off); number queued, -1 when not usable.
  virtual int Write(std::string_view bytes) = 0;
  // Offset of the match in the unread bytes, or negative on time-out.
  virtual int WaitFor(std::string_view text, uint32_t ms) = 0;
  // As WaitFor; the first text is looked for first. *secondMatched is set
  // only when the second text matched.
  virtual int WaitForEither(std::string_view first, std::string_view second, uint32_t ms,
                            bool* secondMatched) = 0;
  // Offset of text in the unread bytes without waiting; negative when absent.
  virtual int FindInRx(std::string_view text) = 0;
  virtual int RxAvailable() = 0;
  // Waits up to ms on the link's receive event: returns at once when bytes
  // are unread, else when more arrive or the time is up. False when the
  // link has no such event (nothing was waited); the caller then sleeps.
  virtual bool WaitRx(uint32_t ms) {
    (void)ms;
    return false;
  }
  // Replaces out with up to max bytes read (log flag on); returns the count.
  virtual int Read(std::string& out, int max) = 0;
  virtual bool RxFlush() = 0;
  // Drops the queued, unsent bytes; true on failure (as the channel).
  virtual bool TxFlush() = 0;
  // Waits up to ms until every byte written has left the link's transmit
  // queue, so that a TxFlush after it drops none of them. False when some
  // are still queued. A link without a queue has sent everything.
  virtual bool WaitTxSent(uint32_t ms) {
    (void)ms;
    return true;
  }
  // Modem lines; true on failure (as the channel).
  virtual bool SetRts(bool on) = 0;
  virtual bool SetDtr(bool on) = 0;
  virtual bool GetCts(int* state) = 0;
  // Pause between the steps of an exchange, and the time it is measured in.
  virtual void SleepMs(uint32_t ms) = 0;
  virtual uint64_t NowMs() = 0;
  // True once the port behind the link is gone (hung up, unplugged); reason
  // gets why. A link without a port never loses it.
  virtual bool PortLost(std::string* reason) {
    (void)reason;
    return false;
  }
};

// The terminal's received-data routine: appends the bytes to the Text and
// Hex panes and the log file. May be called from any thread.
class IEchoSink {
 public:
  virtual ~IEchoSink() = default;
  virtual void ShowReceivedData(std::string_view bytes) = 0;
};

// Shows the bytes when a terminal exists.
inline void Echo(IEchoSink* sink, std::string_view bytes) {
  if (sink && !bytes.empty()) sink->ShowReceivedData(bytes);
}

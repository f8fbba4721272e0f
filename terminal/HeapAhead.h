#pragma once
// The heap under a stream of module text. The panes' documents copy their
// whole text into a new buffer when it grows or compacts (up to 32 MiB at
// once), and the receive thread makes a few MiB of pane text, hex and log
// lines of each MiB it reads. Pages the heap hands out for the first time
// cost a fault each, 15 to 60 microseconds on a virtual machine: such
// copies took 55 to 250 ms. So the heap is never given back, every thread
// takes from it, and its free top is kept large and touched ahead.

namespace HeapAhead {

// Text comes in bulk: when the heap's free top is short of room for the
// next large buffers, the heap grows now and a worker touches the new
// pages, off the calling thread. Any thread; cheap when nothing is owed
// (0.1 to 1.3 ms for a look at the heap).
void Prepare();

// Whether this build keeps the heap that way: the C library's own heap,
// not a sanitizer's allocator.
bool Active();

}  // namespace HeapAhead

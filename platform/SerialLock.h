#pragma once
// The process-wide AT lock. Every exchange with the module, by any window or
// thread, runs under it; it is re-entrant so that a locked exchange may call a
// routine that locks again. Take it before any device lock, never while one is
// held.

#include <mutex>

extern std::recursive_mutex g_serialLock;

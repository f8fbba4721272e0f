#pragma once
// The one process-wide AT lock. Every exchange on the channel, and every
// poll of the receive thread, runs while holding it. Re-entrant: a holder may
// call code that takes it again.

#include <mutex>

extern std::recursive_mutex g_serialLock;

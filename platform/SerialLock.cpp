#include "SerialLock.h"

std::recursive_mutex g_serialLock;

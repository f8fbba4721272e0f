#include "GlobalLock.h"

std::recursive_mutex g_serialLock;

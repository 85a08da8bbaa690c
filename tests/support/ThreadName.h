// The name (description) a thread carries, as debuggers and diagnostic tools read it.
#pragma once

#include <windows.h>

#include <string>

// Empty when the thread has no name or the system keeps none.
std::string ThreadDescription(HANDLE thread);

// The largest block that operator new was asked for in this test program, which replaces the
// operators of new and delete to watch it: a save that must not read a second copy of a file
// shows it by the blocks it takes.
#pragma once

#include <cstddef>

// Starts watching anew from nothing.
void ResetLargestAllocation();
// The largest block asked for since ResetLargestAllocation.
size_t LargestAllocation();

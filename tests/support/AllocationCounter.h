// Counts the heap blocks a test program takes: AllocationCounter.cpp replaces the global allocation functions, so a
// program links it once (the object library mekvora_allocation_counter) and every allocation of the program counts.
#pragma once

namespace mekvora::test {

// How many blocks the global allocation functions have handed out since the program started.
long allocationCount();

}  // namespace mekvora::test

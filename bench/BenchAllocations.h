#pragma once

#include <cstdint>

// The program's heap allocation count so far: the replaced operator new of the benchmark program lives in
// ContactNumericsBench.cpp.
std::uint64_t ContactBenchHeapAllocations();

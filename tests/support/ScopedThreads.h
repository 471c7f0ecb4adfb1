// The OpenMP thread maximum for the length of a scope: the loops of the evaluation team and the contact code's
// parallel regions take their thread count from it.
#pragma once

#include <omp.h>

namespace mekvora::test {

class ScopedThreads {
public:
    explicit ScopedThreads(int count) : saved(omp_get_max_threads()) { omp_set_num_threads(count); }
    ~ScopedThreads() { omp_set_num_threads(saved); }
    ScopedThreads(const ScopedThreads&) = delete;
    ScopedThreads& operator=(const ScopedThreads&) = delete;

private:
    int saved;
};

}  // namespace mekvora::test

// The clocks the benchmarks time with: CPU time rather than the wall clock,
// which on a shared machine would also count the time other work holds the
// core. `CpuClock` is the calling thread's own; `ProcessCpuClock` every
// thread's (the loader's threads that decode pictures included).
#pragma once

#include <time.h>

#include <chrono>

template <clockid_t Id>
struct PosixCpuClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<PosixCpuClock>;
    static constexpr bool is_steady = true;
    static time_point now() {
        timespec ts;
        clock_gettime(Id, &ts);
        return time_point(duration(rep(ts.tv_sec) * 1000000000 + ts.tv_nsec));
    }
};

using CpuClock = PosixCpuClock<CLOCK_THREAD_CPUTIME_ID>;
using ProcessCpuClock = PosixCpuClock<CLOCK_PROCESS_CPUTIME_ID>;

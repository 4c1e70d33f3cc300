// Wall-clock time for the game: the real clock, or a simulated one that
// starts at a given epoch and moves only when the host advances it (one
// frame at a time), so dates, counters and timers can be tested.
#pragma once

#include <cstdint>

namespace eng {

struct LocalDate {
    int day = 1;
    int month = 1;  // 1..12
    int year = 1970;
    bool operator==(const LocalDate&) const = default;
};

class Clock {
public:
    static Clock& get();

    // Simulated time from epochSeconds on, moved only by advance().
    void setSimulated(int64_t epochSeconds);
    void setReal();

    // Moves simulated time on (no effect on the real clock). Time is kept
    // in whole 1/60000 s, so frames of 1/60 s and whole milliseconds add up
    // exactly.
    void advance(double seconds);

    int64_t nowSeconds() const;
    int64_t nowMillis() const;
    // Today in the local time zone.
    LocalDate localDate() const;

private:
    static constexpr int64_t kTicksPerSecond = 60000;

    bool simulated_ = false;
    int64_t epochSeconds_ = 0;
    int64_t ticks_ = 0;  // simulated time since the epoch, in 1/60000 s
};

}  // namespace eng

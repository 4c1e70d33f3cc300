/*
 * Serves one process-wide clock that reads either the system time or a simulated time that moves
 * only through advance. Simulated time is a start in epoch seconds plus a count of ticks, and the
 * second, millisecond and local date readings all derive from that pair.
 */
#include "engine/Clock.h"

#include "engine/Trace.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace eng {

Clock& Clock::get() {
    static Clock instance;
    return instance;
}

void Clock::setSimulated(int64_t epochSeconds) {
    simulated_ = true;
    epochSeconds_ = epochSeconds;
    ticks_ = 0;
}

void Clock::setReal() { simulated_ = false; }

void Clock::advance(double seconds) {
    if (!simulated_ || !std::isfinite(seconds) || seconds <= 0) return;
    // Each step is rounded to whole ticks before it is added, so fractions are not carried from
    // one call to the next.
    ticks_ += std::llround(seconds * kTicksPerSecond);
}

int64_t Clock::nowSeconds() const {
    if (!simulated_) {
        using namespace std::chrono;
        return duration_cast<std::chrono::seconds>(system_clock::now().time_since_epoch()).count();
    }
    return epochSeconds_ + ticks_ / kTicksPerSecond;
}

int64_t Clock::nowMillis() const {
    if (!simulated_) {
        using namespace std::chrono;
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    }
    return epochSeconds_ * 1000 + ticks_ / (kTicksPerSecond / 1000);
}

LocalDate Clock::localDate() const {
    std::time_t now = std::time_t(nowSeconds());
    std::tm local{};
    if (!localtime_r(&now, &local)) {
        trace::errorOnce("clock: no local date", "no local date for the time " + std::to_string(now));
        return LocalDate{};
    }
    // tm counts months from 0 and years from 1900, so tm_mon 0 and tm_year 125 become month 1 of
    // 2025.
    return LocalDate{local.tm_mday, local.tm_mon + 1, local.tm_year + 1900};
}

}  // namespace eng

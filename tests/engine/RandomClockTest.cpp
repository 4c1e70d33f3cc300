/*
 * Pins down the seeded random generator and the clock with results that can be repeated. The
 * random tests seed before drawing, so their outcomes are fixed, and they compare sequences,
 * limits and spread. The clock tests share a fixture that sets the process's time zone to UTC and
 * restores it afterwards, because a changed TZ would reach later tests in the same process. Most
 * switch the clock to simulated time and step it with advance(); the last also compares real time
 * with std::time, within five seconds.
 */
#include "engine/Clock.h"
#include "engine/Random.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <set>
#include <string>

namespace {

using eng::Clock;
using eng::LocalDate;
using eng::Random;

TEST(RandomTest, TheSameSeedGivesTheSameDraws) {
    Random a, b, other;
    a.seed(2024);
    b.seed(2024);
    other.seed(2025);
    bool differs = false;
    for (int i = 0; i < 200; ++i) {
        int x = a.rand();
        EXPECT_EQ(x, b.rand());
        EXPECT_EQ(a.uniformInt(1, 10), b.uniformInt(1, 10));
        differs |= x != other.rand();
        // Keeps other in step with a and b, so that the seed alone can make its draws differ.
        other.uniformInt(1, 10);
    }
    EXPECT_TRUE(differs);
}

TEST(RandomTest, DrawsMatchTheStandardGenerator) {
    // mt19937's first output for its default seed is fixed by the standard,
    // so recorded runs replay the same everywhere.
    Random r;
    r.seed(5489);
    // The shift keeps the top 31 bits: 3499211612 becomes 1749605806, which fits a non-negative
    // int.
    EXPECT_EQ(r.rand(), int(3499211612u >> 1));
}

TEST(RandomTest, RandIsNonNegativeAndUsesAll31Bits) {
    Random r;
    r.seed(7);
    int highest = 0;
    for (int i = 0; i < 10000; ++i) {
        int x = r.rand();
        ASSERT_GE(x, 0);
        highest = std::max(highest, x);
    }
    // A generator of 30 bits would stop at 2^30 - 1 and fail here.
    EXPECT_GT(highest, 1 << 30);
}

TEST(RandomTest, UniformIntStaysInItsRangeAndReachesBothEnds) {
    const std::pair<int, int> ranges[] = {{1, 3}, {1, 4}, {1, 10}, {-5, 5}, {7, 7}, {0, 1}};
    Random r;
    r.seed(11);
    for (auto [lo, hi] : ranges) {
        std::set<int> seen;
        for (int i = 0; i < 2000; ++i) {
            int x = r.uniformInt(lo, hi);
            ASSERT_GE(x, lo);
            ASSERT_LE(x, hi);
            seen.insert(x);
        }
        // With both limits checked above, the count proves that no value is missed: -5..5 needs 11
        // distinct draws.
        EXPECT_EQ(int(seen.size()), hi - lo + 1) << lo << ".." << hi;
    }
}

TEST(RandomTest, WideRangesAreInRangeAndUnbiased) {
    Random r;
    r.seed(3);
    for (int i = 0; i < 1000; ++i) {
        r.uniformInt(INT_MIN, INT_MAX);  // the full range must not overflow
        int x = r.uniformInt(0, INT_MAX);
        ASSERT_GE(x, 0);
    }
    // A span of 3 * 2^30: plain modulo of a 32-bit draw would land in the
    // lowest third half of the time instead of a third.
    const int lo = INT_MIN, hi = (1 << 30) - 1;
    int lowThird = 0;
    const int draws = 6000;
    for (int i = 0; i < draws; ++i) {
        int x = r.uniformInt(lo, hi);
        ASSERT_LE(x, hi);
        // Widened before the subtraction, since the difference can reach 3 * 2^30 - 1, too big for
        // an int.
        if (int64_t(x) - lo < (int64_t(1) << 30)) ++lowThird;
    }
    // A fair share over 6000 draws strays by about 0.006, so 0.04 leaves ample room and still
    // rejects a biased 0.5.
    EXPECT_NEAR(double(lowThird) / draws, 1.0 / 3, 0.04);
}

// Runs the test under a given TZ and puts the old one back.
class ClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Copied into a string because the setenv that follows may invalidate the pointer from
        // getenv.
        if (const char* tz = std::getenv("TZ")) oldTz = tz;
        useTimeZone("UTC");
    }
    void TearDown() override {
        if (oldTz) setenv("TZ", oldTz->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    static void useTimeZone(const char* tz) {
        setenv("TZ", tz, 1);
        tzset();
    }
    // Empty means TZ was not set at all, so TearDown removes it instead of setting it to an empty
    // string.
    std::optional<std::string> oldTz;
};

TEST_F(ClockTest, SimulatedTimeStartsAtTheEpochAndMovesOnlyByFrames) {
    const int64_t epoch = 1700000000;
    Clock clock;
    clock.setSimulated(epoch);
    EXPECT_EQ(clock.nowSeconds(), epoch);
    EXPECT_EQ(clock.nowMillis(), epoch * 1000);

    // A frame is 16.67 ms. Cutting each one to 16 ms would lose 40 ms a second, so fractions must
    // carry over: frame 30 is at 500 ms, and frame 59 at 983 ms is still in the first second.
    for (int frame = 1; frame <= 60; ++frame) {
        clock.advance(1.0 / 60);
        if (frame == 30) {
            EXPECT_EQ(clock.nowMillis(), epoch * 1000 + 500);
        }
        if (frame == 59) {
            EXPECT_EQ(clock.nowSeconds(), epoch);
        }
    }
    EXPECT_EQ(clock.nowMillis(), epoch * 1000 + 1000);
    EXPECT_EQ(clock.nowSeconds(), epoch + 1);

    // An hour of frames adds up without drift.
    for (int frame = 0; frame < 60 * 3600; ++frame) clock.advance(1.0 / 60);
    // The second from the loop above plus 3600 more.
    EXPECT_EQ(clock.nowMillis(), (epoch + 3601) * 1000);

    clock.setSimulated(epoch);
    EXPECT_EQ(clock.nowMillis(), epoch * 1000);
}

TEST_F(ClockTest, MillisecondsAreSixtyFourBit) {
    Clock clock;
    clock.setSimulated(4000000000);  // past 2038
    EXPECT_EQ(clock.nowSeconds(), 4000000000);
    EXPECT_EQ(clock.nowMillis(), 4000000000000);
}

TEST_F(ClockTest, LocalDateFollowsTheTimeZone) {
    struct Case {
        const char* tz;
        int64_t epoch;
        LocalDate date;
    };
    const Case cases[] = {
        {"UTC", 0, {1, 1, 1970}},
        {"UTC", 951782400, {29, 2, 2000}},   // leap day
        {"UTC", 1700000000, {14, 11, 2023}}, // 22:13 UTC
        {"UTC-10", 1700000000, {15, 11, 2023}},
        // POSIX "UTC+5" is five hours behind UTC: 01:13 UTC on the 15th is
        // still the 14th there.
        {"UTC+5", 1700000000 + 3 * 3600, {14, 11, 2023}},
        {"UTC", 1700000000 + 3 * 3600, {15, 11, 2023}},
    };
    Clock clock;
    for (auto& c : cases) {
        // One clock serves all cases, so localDate() must use the zone in force at the call.
        // "UTC-10" is ten hours ahead: 22:13 becomes 08:13 on the 15th.
        useTimeZone(c.tz);
        clock.setSimulated(c.epoch);
        LocalDate d = clock.localDate();
        EXPECT_EQ(d, c.date) << c.tz << " " << c.epoch << ": " << d.day << "/" << d.month << "/" << d.year;
    }
}

TEST_F(ClockTest, TheDateTurnsOverAtLocalMidnight) {
    Clock clock;
    // One second before midnight in the fixture's UTC; the 60 frames below bring the clock to
    // 86400.
    clock.setSimulated(86400 - 1);
    EXPECT_EQ(clock.localDate(), (LocalDate{1, 1, 1970}));
    for (int frame = 0; frame < 60; ++frame) clock.advance(1.0 / 60);
    EXPECT_EQ(clock.localDate(), (LocalDate{2, 1, 1970}));
}

TEST_F(ClockTest, RealModeIsTheDefaultAndCanBeRestored) {
    Clock clock;
    EXPECT_NEAR(double(clock.nowSeconds()), double(std::time(nullptr)), 5);
    clock.setSimulated(0);
    clock.advance(10);
    EXPECT_EQ(clock.nowSeconds(), 10);
    clock.setReal();
    EXPECT_NEAR(double(clock.nowMillis()) / 1000, double(std::time(nullptr)), 5);
}

}  // namespace

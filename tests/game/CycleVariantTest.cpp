// The variant a tap shows: one counter for every category, variant 2 first,
// climbing to the last and round to 1.
#include <gtest/gtest.h>

#include <vector>

#include "levels/dressup/CycleVariant.h"

namespace {

// One row is one run of taps: counts[k - 1] is how many variants category k has, taps holds
// category numbers from 1, and shown holds what next must return for each tap.
struct Case {
    const char* what;
    std::vector<int> counts;
    std::vector<int> taps;
    std::vector<int> shown;
};

TEST(CycleVariant, ShowsTheVariantEachTapPicks) {
    // Category 2 has 10 variants, so nine taps in a row show 2 to 10, the tenth shows 1 and the
    // eleventh 2.
    const std::vector<int> hair{12, 10, 13, 16};
    const std::vector<Case> cases = {
        {"the first tap shows variant 2", hair, {2}, {2}},
        {"one category climbs to its last, then 1, then 2", hair, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2},
         {2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 2}},
        {"alternating categories show 2 every time", hair, {1, 3, 1, 3, 1}, {2, 2, 2, 2, 2}},
        {"another category forgets where the first was", hair, {1, 1, 1, 4, 1}, {2, 3, 4, 2, 2}},
        {"a five-variant category", {10, 9, 9, 9, 10, 15, 5, 9}, {7, 7, 7, 7, 7, 7}, {2, 3, 4, 5, 1, 2}},
        {"a category of one variant shows it every time", {1, 3}, {1, 1, 1}, {1, 1, 1}},
        {"a category outside the table shows nothing", hair, {0, 5, 2}, {0, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets its own counter, so no category or variant carries over from the row
        // before.
        CycleVariant cycle(c.counts);
        std::vector<int> shown;
        for (int k : c.taps) shown.push_back(cycle.next(k));
        EXPECT_EQ(shown, c.shown);
    }
}

TEST(CycleVariant, KeepsTheCategoryTappedLastAndItsVariant) {
    CycleVariant cycle({12, 10, 13, 16});
    // Before the first tap both values are 0, which is no valid category or variant, as both are
    // numbered from 1.
    EXPECT_EQ(cycle.lastCategory(), 0);
    EXPECT_EQ(cycle.currentVariant(), 0);
    cycle.next(3);
    // The second tap in a row on category 3 climbs from variant 2 to 3, so the two 3s below are
    // equal by chance.
    cycle.next(3);
    EXPECT_EQ(cycle.lastCategory(), 3);
    EXPECT_EQ(cycle.currentVariant(), 3);
    // A tap outside the table leaves both as they were.
    cycle.next(9);
    EXPECT_EQ(cycle.lastCategory(), 3);
    EXPECT_EQ(cycle.currentVariant(), 3);
}

}  // namespace

// Which variant a tap on a category shows, in the scenes that cycle a
// category's pictures tap by tap. One counter serves every category: the
// first tap on a category, and the first after any other category, shows
// variant 2; further taps on it climb to its last variant, then show 1, then
// 2 again.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

class CycleVariant {
public:
    // counts[k - 1] is the number of variants of category k (numbered from 1).
    explicit CycleVariant(std::vector<int> counts) : counts_(std::move(counts)) {}

    // The variant to show for a tap on category k (1-based); records k as the
    // category tapped last. A category outside the table shows nothing (0)
    // and changes nothing.
    int next(int k);

    int lastCategory() const { return lastCategory_; }
    int currentVariant() const { return currentVariant_; }
    int categories() const { return int(counts_.size()); }
    // 0 outside the table.
    int count(int k) const { return k >= 1 && k <= categories() ? counts_[size_t(k - 1)] : 0; }

private:
    std::vector<int> counts_;
    int lastCategory_ = 0;   // no category yet
    int currentVariant_ = 0;
};

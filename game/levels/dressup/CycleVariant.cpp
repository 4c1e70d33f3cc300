/*
 * Advances one shared tap counter; a category with a single variant stays at 1.
 */
#include "levels/dressup/CycleVariant.h"

int CycleVariant::next(int k) {
    if (count(k) == 0) return 0;
    int base = k == lastCategory_ ? currentVariant_ : 1;
    lastCategory_ = k;
    currentVariant_ = base >= count(k) ? 1 : base + 1;
    return currentVariant_;
}

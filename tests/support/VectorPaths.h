// Runs a check once on each vector width this machine has, choosing the
// widest again after, so one test holds every path to the same reference.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "engine/MaskedColor.h"

template <class Check>
void onEveryVectorPath(Check&& check, std::initializer_list<eng::VectorPath> paths = {eng::VectorPath::Plain,
                                                                                       eng::VectorPath::Sse2,
                                                                                       eng::VectorPath::Avx2}) {
    struct WidestAfter {
        ~WidestAfter() { eng::useVectorPath(eng::widestVectorPath()); }
    } widestAfter;
    for (eng::VectorPath path : paths) {
        if (!eng::useVectorPath(path)) continue;
        SCOPED_TRACE(testing::Message() << "vector path " << int(path));
        check();
        if (testing::Test::HasFatalFailure()) return;
    }
}

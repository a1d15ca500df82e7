#include "midi/TempoCurve.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A curve holds one tempo from a tick on when no breakpoint lies after it: its value there is
// the value at every later tick.
TEST(TempoCurve, ItIsFlatFromATickWhenNoChangeComesAfterIt)
{
    struct Change {
        int32_t start, end;
        short ts, te;
    };
    struct Case {
        const char* what;
        std::vector<Change> changes;
        int32_t from;
        bool flat;
    };
    const std::vector<Case> cases = {
        {"no change", {}, 0, true},
        {"a jump, before it", {{960, 960, 120, 120}}, 959, false},
        {"a jump, at it", {{960, 960, 120, 120}}, 960, true},
        {"a ramp, inside it", {{960, 1920, 80, 120}}, 1000, false},
        {"a ramp, at its end", {{960, 1920, 80, 120}}, 1920, true},
        {"a ramp going back to the old course", {{0, 480, 80, 90}, {960, 960, 70, 70}}, 500, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempoCurve curve;
        curve.reset(100);
        for (const Change& k : c.changes) curve.add(k.start, k.end, k.ts, k.te);
        EXPECT_EQ(curve.flat_from(c.from), c.flat);
        if (!c.flat) continue;
        const short there = curve.value(c.from);
        for (int32_t t = c.from; t < c.from + 20000; t += 97) ASSERT_EQ(curve.value(t), there) << "tick " << t;
    }
}

}  // namespace

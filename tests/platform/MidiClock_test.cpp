// The MIDI clock an offline renderer drives: it starts on a whole millisecond, moves only when
// told while driven, and given back it goes on from there without going backwards.
#include "platform/MidiClock.h"

#include <gtest/gtest.h>

#include <chrono>

TEST(MidiDrivenClock, ADriveStartsOnAWholeMillisecondAndTimeNeverGoesBack)
{
    platform::MidiDrivenClock clock;
    // Several drives, whatever microsecond of the system's clock each starts in.
    for (int drive = 0; drive < 5; drive++) {
        const int64_t before = clock.now_us();
        const auto called = std::chrono::steady_clock::now();
        clock.drive();
        const int64_t took =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - called).count();
        const int64_t start = clock.now_us();
        EXPECT_EQ(start % 1000, 0) << "drive " << drive << " starts on a whole millisecond";
        EXPECT_GE(start, before) << "drive " << drive;
        // Rounded up from the clock's time inside the call, which may be a little later.
        EXPECT_LT(start - before, 1000 + took + 1) << "drive " << drive << " moves on less than a millisecond";
        const int32_t ms = clock.now_ms();
        clock.advance_us(1000);
        EXPECT_EQ(clock.now_ms(), ms + 1) << "drive " << drive;
        // The renderer ran ahead of the system's clock: given back, the clock goes on from there.
        clock.advance_us(250000);
        const int64_t ahead = clock.now_us();
        clock.release();
        EXPECT_FALSE(clock.driven());
        EXPECT_GE(clock.now_us(), ahead) << "drive " << drive;
    }
}

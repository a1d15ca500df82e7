// The note events a staff's notation sounded, that the replay of its track leaves out.
#include "midi/NotatedEvents.h"

#include <gtest/gtest.h>

// The cases run in order on one shared list, since a take that succeeds removes its event: the
// first Note On row gets true, the identical row after it false.
TEST(NotatedEvents, EachSoundedEventLeavesOutOneEventOfTheSameStaffTickKindAndKey)
{
    NotatedEvents n;
    n.add(1, 0, 0x90, 60);
    n.add(1, 480, 0x80, 60);
    n.add(2, 0, 0x90, 60);
    EXPECT_FALSE(n.none_for(1));
    const struct {
        const char* what;
        short staff;
        int32_t tick;
        unsigned char kind, key;
        bool taken;
    } cases[] = {
        {"another key", 1, 0, 0x90, 62, false},
        {"another tick", 1, 10, 0x90, 60, false},
        {"another kind", 1, 0, 0x80, 60, false},
        {"the Note On", 1, 0, 0x90, 60, true},
        {"the same again: used up", 1, 0, 0x90, 60, false},
        {"the other staff's", 2, 0, 0x90, 60, true},
        {"the Note Off", 1, 480, 0x80, 60, true},
    };
    for (const auto& c : cases) EXPECT_EQ(n.take(c.staff, c.tick, c.kind, c.key), c.taken) << c.what;
    // Both of staff 1's events and the single one of staff 2 were taken above, and the failed
    // takes removed nothing.
    EXPECT_TRUE(n.none_for(1));
    EXPECT_TRUE(n.none_for(2));
}

TEST(NotatedEvents, WhatTheRenderHasPassedIsForgotten)
{
    NotatedEvents n;
    n.add(1, 100, 0x90, 60);
    n.add(1, 1920, 0x80, 60);  // a Note Off on the next bar line
    // The bound is exclusive: tick 100 goes, while the Note Off at exactly 1920 stays to be taken.
    n.drop_before(1920);
    EXPECT_FALSE(n.take(1, 100, 0x90, 60));
    EXPECT_TRUE(n.take(1, 1920, 0x80, 60));
    n.add(3, 0, 0x90, 1);
    n.clear();
    EXPECT_TRUE(n.none_for(3));
}

TEST(NotatedEvents, ANoteOnOfVelocityZeroIsANoteOff)
{
    // The channel nibble is dropped, so 0x93 at velocity 1 gives 0x90.
    EXPECT_EQ(NotatedEvents::kind_of(0x93, 0), 0x80);
    EXPECT_EQ(NotatedEvents::kind_of(0x93, 1), 0x90);
    EXPECT_EQ(NotatedEvents::kind_of(0x85, 64), 0x80);
    // A zero second data byte changes the kind of a Note On, not of a controller message.
    EXPECT_EQ(NotatedEvents::kind_of(0xB0, 0), 0xB0);
}

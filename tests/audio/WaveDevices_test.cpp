// Waking the threads of the wave layer: the doorbell a waiter waits on, rung by a buffer that is
// done and by a buffer queued for more.
#include "audio/WaveDevices.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "support/WaitUntil.h"

namespace {

TEST(Doorbell, AWaitEndsOnARingSinceTheCountItWasGiven)
{
    struct Case {
        const char* what;
        int rings_before_count, rings_after_count;
        bool woken;
    } cases[] = {
        {"nothing rang", 0, 0, false},
        {"rang before the count was taken", 2, 0, false},
        {"rang once after", 0, 1, true},
        {"rang before and after", 1, 3, true},
    };
    for (const Case& c : cases) {
        Doorbell bell;
        for (int i = 0; i < c.rings_before_count; i++) bell.ring();
        const uint64_t seen = bell.rings();
        for (int i = 0; i < c.rings_after_count; i++) bell.ring();
        // A deadline already past: the answer is what the bell shows, with no waiting.
        EXPECT_EQ(bell.wait_after(seen, Doorbell::Clock::now()), c.woken) << c.what;
    }
}

TEST(Doorbell, ARingFromAnotherThreadWakesAWaiter)
{
    Doorbell bell;
    const uint64_t seen = bell.rings();
    bool woken = false;
    std::thread waiter([&] { woken = bell.wait_after(seen, Doorbell::Clock::now() + kGenerousWait); });
    bell.ring();
    waiter.join();
    EXPECT_TRUE(woken);
}

// A buffer rings its owner's bell once done, by the queue filling it or flushing it; a buffer
// queued rings the queue's own bell.
TEST(Doorbell, BuffersRingWhenDoneAndWhenQueued)
{
    struct Case {
        const char* what;
        int bytes_filled;
        bool flushed;
        uint64_t owner_rings;
    } cases[] = {
        {"partly filled", 100, false, 0},
        {"filled", 400, false, 1},
        {"filled past its end into the next", 500, false, 1},
        {"flushed", 100, true, 2},
    };
    for (const Case& c : cases) {
        Doorbell owner;
        std::vector<unsigned char> a(400), b(400), data(1000, 7);
        WaveHeader first, second;
        first.set(a.data(), 400, 1, &owner);
        second.set(b.data(), 400, 2, &owner);
        WaveInQueue queue;
        const uint64_t queued_before = queue.added.rings();
        queue.add(&first);
        queue.add(&second);
        EXPECT_EQ(queue.added.rings() - queued_before, 2u) << c.what;
        queue.fill(data.data(), c.bytes_filled);
        if (c.flushed) queue.flush();
        EXPECT_EQ(owner.rings(), c.owner_rings) << c.what;
        EXPECT_EQ(first.done(), c.owner_rings >= 1) << c.what;
    }
}

}  // namespace

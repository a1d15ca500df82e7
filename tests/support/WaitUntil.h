#pragma once
// Waiting in a test for the program, a server or a thread: the condition is looked at every few
// milliseconds until it holds or a deadline passes. The deadline is long enough for a sanitizer
// build on two busy cores, so that a test fails on a real hang only, never because the machine
// is slow; a fast machine does not wait any longer for it.

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <thread>

// How long a test waits for something that takes a second on a quiet machine.
inline constexpr std::chrono::seconds kGenerousWait{60};
inline constexpr int kGenerousWaitMs = static_cast<int>(std::chrono::milliseconds(kGenerousWait).count());

// True as soon as `done()` is; false when it still is not after `deadline`. `done` is looked at
// once more at the deadline, so a slow last step is not lost.
template <class Done>
bool wait_until(Done&& done, std::chrono::milliseconds step = std::chrono::milliseconds(20),
                std::chrono::steady_clock::duration deadline = kGenerousWait)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return done();
        std::this_thread::sleep_for(step);
    }
    return true;
}

// True once the pipe whose read end is `fd` reports its end, every writer having closed it (what
// it still carries is read and dropped); false when a writer still holds it after `deadline`.
inline bool pipe_ends(int fd, std::chrono::steady_clock::duration deadline = kGenerousWait)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        char buffer[256];
        if (::poll(&p, 1, 250) == 1 && ::read(fd, buffer, sizeof buffer) == 0) return true;
    }
    return false;
}

#pragma once
// WorkAside: work the program starts and does not wait for, on a thread of its own (the
// desktop's tools run at start-up, which take seconds, and many more on a busy machine, while
// the window shows at once); `wait` returns once it has ended.
//
// Threads: start and wait on the owner's thread (wait also from the destructor); the work
// shares nothing with the owner's thread but what it was given when it started.

#include <functional>
#include <thread>

namespace platform {

class WorkAside {
public:
    WorkAside() = default;
    ~WorkAside();
    WorkAside(const WorkAside&) = delete;
    WorkAside& operator=(const WorkAside&) = delete;

    // Starts `work` once the work started before has ended.
    void start(std::function<void()> work);
    // Returns once the work started has ended (at once when there is none).
    void wait();

private:
    std::thread thread_;
};

}  // namespace platform

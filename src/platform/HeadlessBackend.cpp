/*
 * Runs time as a counter: a timed wait adds its whole timeout and returns, while a negative one
 * blocks until wake() sets a flag under the mutex.
 */
#include "platform/HeadlessBackend.h"

#include "platform/WindowManager.h"

namespace platform {

HeadlessBackend::HeadlessBackend(Point screen_size) : screen_size_(screen_size) {}

void HeadlessBackend::attach(WindowManager* manager)
{
    manager_ = manager;
}

void HeadlessBackend::resize_screen(Point size)
{
    screen_size_ = size;
    if (manager_) manager_->screen_resized();
}

void HeadlessBackend::advance(int64_t ms)
{
    if (ms > 0) clock_ += ms;
}

void HeadlessBackend::wait(int64_t timeout_ms)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // A wake sent before the wait is used up here, leaving the clock alone; several count as one.
    if (woken_) {
        woken_ = false;
        return;
    }
    if (timeout_ms >= 0) {
        advance(timeout_ms);
        return;
    }
    // The mutex is released only inside the wait below, so wait_for_rest() cannot see this before
    // the thread blocks.
    resting_ = true;
    rest_cv_.notify_all();
    woken_cv_.wait(lock, [this] { return woken_; });
    resting_ = false;
    woken_ = false;
}

bool HeadlessBackend::wait_for_rest(std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(mutex_);
    return rest_cv_.wait_for(lock, limit, [this] { return resting_; });
}

void HeadlessBackend::wake()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        woken_ = true;
    }
    woken_cv_.notify_one();
}

void HeadlessBackend::present(const Rect& area)
{
    presented_ = presented_.united(area);
    recent_ = recent_.united(area);
}

}  // namespace platform

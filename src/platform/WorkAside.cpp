/*
 * Keeps at most one thread, joined before it is replaced or destroyed.
 */
#include "platform/WorkAside.h"

#include <utility>

namespace platform {

WorkAside::~WorkAside()
{
    wait();
}

void WorkAside::start(std::function<void()> work)
{
    // Assigning to a still joinable std::thread would call std::terminate.
    wait();
    thread_ = std::thread(std::move(work));
}

void WorkAside::wait()
{
    if (thread_.joinable()) thread_.join();
}

}  // namespace platform

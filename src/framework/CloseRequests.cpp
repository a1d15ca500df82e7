/*
 * Signals are taken with sigwait on a thread, so turning one into a quit message is ordinary code,
 * free to lock a mutex.
 */
#include "framework/CloseRequests.h"

#include <pthread.h>

using namespace platform;

CloseRequests::CloseRequests()
{
    sigemptyset(&set_);
    sigaddset(&set_, SIGINT);
    sigaddset(&set_, SIGTERM);
    sigaddset(&set_, SIGHUP);  // the terminal the program was started from is closed
    // Must precede the thread, which inherits this mask: sigwait needs its signals blocked.
    pthread_sigmask(SIG_BLOCK, &set_, &previous_);
    watcher_ = std::thread([this] { watch(); });
}

CloseRequests::~CloseRequests()
{
    // Set before the signal that wakes the watcher, so it leaves without making a request.
    ending_ = true;
    pthread_kill(watcher_.native_handle(), SIGTERM);
    watcher_.join();
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

void CloseRequests::set_target(WindowManager* wm)
{
    std::lock_guard<std::mutex> lock(mutex_);
    wm_ = wm;
    if (wm_ && pending_) {
        pending_ = false;
        wm_->post_quit(0);
    }
}

void CloseRequests::request()
{
    requested_ = true;
    // Held while posting, so once set_target returns, no request still uses the former manager.
    std::lock_guard<std::mutex> lock(mutex_);
    if (wm_)
        wm_->post_quit(0);
    else
        pending_ = true;
}

void CloseRequests::watch()
{
    int signal = 0;
    while (sigwait(&set_, &signal) == 0 && !ending_) request();
}

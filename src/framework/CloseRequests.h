#pragma once
// Close requests from outside (a terminal's Ctrl+C, a session's SIGTERM, the SIGHUP of the
// terminal the program was started from when it is closed) end the program's message loops: the
// quit message they post cancels every modal box open (each box's loop leaves the quit queued for
// the loop under it) and ends the program's own loop, after which the program ends as its close
// path does, keeping the user's unsaved changes where nobody can be asked about them
// (`requested()` tells it so). Made first thing at start-up: SIGINT, SIGTERM and SIGHUP are
// blocked in the making thread (and so in every thread it starts afterwards) and
// taken by a watcher thread of their own.
//
// Threads: `request()` runs on the watcher thread (or any thread); `set_target` and the
// destructor on the GUI thread. The window manager's `post_quit` may be called from any thread.

#include "platform/WindowManager.h"

#include <atomic>
#include <mutex>
#include <signal.h>
#include <thread>

class CloseRequests {
public:
    CloseRequests();
    ~CloseRequests();
    CloseRequests(const CloseRequests&) = delete;
    CloseRequests& operator=(const CloseRequests&) = delete;

    // Where close requests go from now on; null: nowhere (the manager is going away). A request
    // that came while there was no manager (the program still starting) goes to the next one
    // given.
    void set_target(platform::WindowManager* wm);
    // One request, as a signal makes it.
    void request();
    // Whether a request came during the run (then the program's loops end without anyone to
    // answer a question).
    bool requested() const { return requested_; }
    // The program goes on after a request (it could not keep what it would have lost): the next
    // end is the user's own again, until another request.
    void forget() { requested_ = false; }

private:
    void watch();

    sigset_t set_, previous_;
    std::thread watcher_;
    std::atomic<bool> ending_{false};
    std::atomic<bool> requested_{false};
    std::mutex mutex_;
    platform::WindowManager* wm_ = nullptr;
    bool pending_ = false;  // a request came while there was no manager to end
};

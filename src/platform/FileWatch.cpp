#include "platform/FileWatch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace platform {

namespace {

// Room for a batch of notices, each of which carries a file name.
constexpr size_t kNoticeBytes = 16 * (sizeof(inotify_event) + 256);

}  // namespace

bool FileWatch::start(const std::string& folder, const std::string& name, std::function<void()> changed)
{
    stop();
    notices_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (notices_ < 0) return false;
    if (::inotify_add_watch(notices_, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0 ||
        ::pipe2(quit_, O_CLOEXEC) != 0) {
        ::close(notices_);
        notices_ = -1;
        return false;
    }
    name_ = name;
    changed_ = std::move(changed);
    thread_ = std::thread([this] { run(); });
    return true;
}

void FileWatch::stop()
{
    if (!thread_.joinable()) return;
    ::close(quit_[1]);  // the thread's poll sees the end of the pipe
    thread_.join();
    ::close(quit_[0]);
    ::close(notices_);
    quit_[0] = quit_[1] = notices_ = -1;
}

void FileWatch::run()
{
    alignas(inotify_event) char buffer[kNoticeBytes];
    for (;;) {
        pollfd fds[2] = {{notices_, POLLIN, 0}, {quit_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents) return;
        const ssize_t got = ::read(notices_, buffer, sizeof buffer);
        for (ssize_t at = 0; got > 0 && at < got;) {
            const auto* notice = reinterpret_cast<const inotify_event*>(buffer + at);
            // Notices the system had no room for (more came than it keeps while this thread was
            // not reading) are lost, the file's own among them perhaps: the owner is told then
            // too, and looks.
            if ((notice->mask & IN_Q_OVERFLOW) || (notice->len > 0 && name_ == notice->name)) changed_();
            at += static_cast<ssize_t>(sizeof(inotify_event) + notice->len);
        }
    }
}

}  // namespace platform

#pragma once
// FileWatch: tells when one file of a folder has been written and closed, or moved there (not
// when it is made: its writer may not have written it yet), without looking at the folder
// again and again: a thread of its own sleeps on the system's
// notices about the folder (inotify) and calls `changed` for each notice about that file.
//
// Threads: start and stop on the owner's thread (stop also from the destructor); `changed` runs
// on the watch's thread and must only hand the news over (post a message, ring a bell).

#include <functional>
#include <string>
#include <thread>

namespace platform {

class FileWatch {
public:
    FileWatch() = default;
    ~FileWatch() { stop(); }
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    // Watches `name` in `folder` (UTF-8 paths of the system); a watch already running is
    // stopped first. False when the folder cannot be watched (it does not exist, no notices).
    bool start(const std::string& folder, const std::string& name, std::function<void()> changed);
    // Ends the thread; `changed` is not called any more once it returns.
    void stop();
    bool watching() const { return thread_.joinable(); }

private:
    void run();

    int notices_ = -1;  // the inotify descriptor
    int quit_[2] = {-1, -1};  // a pipe whose writing end stop() closes
    std::string name_;
    std::function<void()> changed_;
    std::thread thread_;
};

}  // namespace platform

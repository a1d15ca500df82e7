#pragma once
// What happens in a folder, or in a whole tree of folders, as the kernel tells it (inotify), from
// when the watch is made: each notice's kind and the name of the file it is about. A test waits
// on these notices for a file to be written, moved or taken, instead of looking again and again.

#include "support/WaitUntil.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

class FolderNotices {
public:
    struct Notice {
        uint32_t mask;
        std::string name;
    };
    // Watches `folder` alone.
    FolderNotices(const std::string& folder, uint32_t mask)
        : fd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)), mask_(mask)
    {
        watch(folder);
    }
    // Watches `root` and every folder under it, those made later too.
    static FolderNotices tree(const std::string& root, uint32_t mask)
    {
        FolderNotices notices(root, mask | IN_CREATE);
        notices.whole_tree_ = true;
        std::error_code ignored;
        for (const auto& e : std::filesystem::recursive_directory_iterator(root, ignored))
            if (e.is_directory(ignored)) notices.watch(e.path().string());
        return notices;
    }
    FolderNotices(FolderNotices&& other) noexcept
        : fd_(other.fd_), mask_(other.mask_), whole_tree_(other.whole_tree_), folders_(std::move(other.folders_)),
          notices_(std::move(other.notices_))
    {
        other.fd_ = -1;
    }
    FolderNotices(const FolderNotices&) = delete;
    FolderNotices& operator=(const FolderNotices&) = delete;
    FolderNotices& operator=(FolderNotices&&) = delete;
    ~FolderNotices()
    {
        if (fd_ >= 0) ::close(fd_);
    }

    // True once `enough(notices)` holds; false after a generous wait.
    template <class Enough> bool wait_for(Enough&& enough)
    {
        const auto end = std::chrono::steady_clock::now() + kGenerousWait;
        while (!enough(notices_) && fd_ >= 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            wait_for_more(left);
        }
        return enough(notices_);
    }
    // Waits at most `most` for a notice to come; true when one (or more) came.
    bool wait_for_more(std::chrono::milliseconds most)
    {
        const size_t had = notices_.size();
        read_waiting();
        if (notices_.size() > had) return true;
        pollfd p{fd_, POLLIN, 0};
        if (fd_ < 0 || ::poll(&p, 1, (int)std::max<int64_t>(0, most.count())) <= 0) return false;
        read_waiting();
        return notices_.size() > had;
    }
    // Every notice so far: the kernel queues a notice as the change is made, so everything a
    // process that has ended did is there.
    const std::vector<Notice>& so_far()
    {
        read_waiting();
        return notices_;
    }
    // How many notices of a kind in `mask` are about `name` (a name beginning with it when
    // `beginning`).
    static int count(const std::vector<Notice>& notices, uint32_t mask, const std::string& name = "",
                     bool beginning = false)
    {
        return (int)std::count_if(notices.begin(), notices.end(), [&](const Notice& n) {
            return (n.mask & mask) && (beginning ? n.name.rfind(name, 0) == 0 : n.name == name);
        });
    }

private:
    void watch(const std::string& folder)
    {
        if (fd_ < 0) return;
        const int wd = ::inotify_add_watch(fd_, folder.c_str(), mask_);
        if (wd >= 0) folders_[wd] = folder;
    }
    void read_waiting()
    {
        alignas(inotify_event) char events[4096];
        for (ssize_t n; fd_ >= 0 && (n = ::read(fd_, events, sizeof events)) > 0;) {
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(events + at);
                const std::string name = e->len ? std::string(e->name) : std::string();
                notices_.push_back({e->mask, name});
                // A folder made in a watched tree is watched from now on.
                if (whole_tree_ && (e->mask & IN_CREATE) && (e->mask & IN_ISDIR) && folders_.count(e->wd))
                    watch(folders_[e->wd] + "/" + name);
                at += (ssize_t)sizeof(inotify_event) + e->len;
            }
        }
    }

    int fd_;
    uint32_t mask_;
    bool whole_tree_ = false;
    std::map<int, std::string> folders_;  // each watch's folder
    std::vector<Notice> notices_;
};

#pragma once
// A full disk stood for by a limit on the size of the files a process writes: the work runs in a
// child process of its own, so that the limit binds it alone, and a write past the limit fails
// with an error instead of ending the child.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <optional>

// What `work` returned, run in a child whose files may not grow past `room` bytes (0: not at
// all); none when the child could not be made or did not end by itself.
inline std::optional<bool> within_file_size(rlim_t room, const std::function<bool()>& work)
{
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{room, room};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(work() ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return std::nullopt;
    return WEXITSTATUS(status) == 0;
}

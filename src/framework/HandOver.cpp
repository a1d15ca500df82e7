#include "framework/HandOver.h"

#include "framework/UserFiles.h"
#include "platform/FileSystem.h"

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <filesystem>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What the running program names the hand-over it is reading.
constexpr char kTakenSuffix[] = ".taken";
// The writer's own file beside the hand-over file (mkstemp's pattern).
constexpr char kOwnSuffix[] = ".XXXXXX";

std::string folder_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool is_folder(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The notices that a file of a folder went (moved away or deleted), taken from the moment it is
// made, so that no taking between two tries is missed.
class Departures {
public:
    explicit Departures(const std::string& folder) : fd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK))
    {
        if (fd_ >= 0 && ::inotify_add_watch(fd_, folder.c_str(), IN_MOVED_FROM | IN_DELETE) < 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~Departures()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    Departures(const Departures&) = delete;
    Departures& operator=(const Departures&) = delete;

    // Waits for a departure until `end`; false when none came (or none can be told).
    bool wait(std::chrono::steady_clock::time_point end)
    {
        if (fd_ < 0) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, (int)left.count()) <= 0) return false;
        alignas(inotify_event) char notices[4096];
        while (::read(fd_, notices, sizeof notices) > 0) {}
        return true;
    }

private:
    int fd_;
};

// Moves `from` to `to` unless `to` exists; errno EEXIST when it does. Where the file system
// cannot tell, the move replaces.
bool move_unless_present(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    return std::rename(from.c_str(), to.c_str()) == 0;
}

std::string file_bytes(const std::string& path)
{
    std::string bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char block[4096];
        for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) bytes.append(block, n);
        std::fclose(f);
    }
    return bytes;
}

// The lines of a hand-over, in their order, empty lines left out.
std::vector<std::string> lines_of(const std::string& bytes)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string::npos) end = bytes.size();
        if (end > start) lines.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Takes the waiting hand-over `file` back from under its name and puts its lines before those of
// `own`, so that the newer start's line goes after the earlier ones rather than in their place.
// True too when the running program took the waiting one meanwhile (nothing to gather); false
// when it could not be done, the earlier lines left where they were.
bool gather_waiting(const std::string& own, const std::string& file)
{
    std::string held = file + kOwnSuffix;
    const int fd = ::mkstemp(&held[0]);
    if (fd < 0) return false;
    ::close(fd);
    if (std::rename(file.c_str(), held.c_str()) != 0) {
        const bool gone = errno == ENOENT;
        ::unlink(held.c_str());
        return gone;
    }
    std::string bytes = file_bytes(held);
    if (!bytes.empty() && bytes.back() != '\n') bytes += '\n';
    bytes += file_bytes(own);
    FILE* f = std::fopen(own.c_str(), "wb");
    bool written = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f && std::fclose(f) != 0) written = false;
    if (!written) {
        std::rename(held.c_str(), file.c_str());
        return false;
    }
    ::unlink(held.c_str());
    return true;
}

// Gives the filled file `own` the name `file`, once an earlier hand-over there has been taken;
// one not taken in time is gathered into `own`, ahead of its line.
bool publish(const std::string& own, const std::string& file, int32_t wait_ms)
{
    for (;;) {
        Departures departures(folder_of(file));
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
        for (;;) {
            if (move_unless_present(own, file)) return true;
            if (errno != EEXIST || is_folder(file)) return false;
            if (!departures.wait(end)) break;
        }
        if (!gather_waiting(own, file)) return false;
    }
}

}  // namespace

std::string hand_over_line(const std::vector<std::string>& words, const std::string& here)
{
    constexpr char kHeadlessOption[] = "--headless";
    constexpr char kOptionsEnd[] = "--";
    std::string line;
    bool options = true;  // after "--" every word names a file, "-Valse.bcc" too
    for (const std::string& word : words) {
        if (options && word == kHeadlessOption) continue;
        if (!line.empty()) line += ' ';
        const bool names_file = !word.empty() && (!options || word[0] != '-');
        if (options && word == kOptionsEnd) options = false;
        line += names_file ? platform::file_as_named(here, word) : word;
    }
    return line;
}

bool write_hand_over(const std::string& line, int32_t wait_ms)
{
    const std::string file = user_system_file(kHandOverFile);
    if (file.empty()) return false;
    std::string own = file + kOwnSuffix;
    const int fd = ::mkstemp(&own[0]);
    if (fd < 0) return false;
    FILE* f = ::fdopen(fd, "wb");
    if (!f) ::close(fd);
    bool written = f && std::fputs(line.c_str(), f) >= 0;
    if (f && std::fclose(f) != 0) written = false;
    written = written && publish(own, file, wait_ms);
    if (!written) ::unlink(own.c_str());
    return written;
}

bool take_hand_over_lines(std::vector<std::string>* lines)
{
    const std::string file = user_system_file(kHandOverFile);
    if (file.empty()) return false;
    // A look first: a folder of that name is opened and left where it is.
    FILE* look = std::fopen(file.c_str(), "rb");
    if (!look) return false;
    struct stat st;
    const bool regular = ::fstat(fileno(look), &st) == 0 && S_ISREG(st.st_mode);
    std::fclose(look);
    const std::string taken = file + kTakenSuffix;
    if (!regular || std::rename(file.c_str(), taken.c_str()) != 0) return false;
    *lines = lines_of(file_bytes(taken));
    ::unlink(taken.c_str());
    return true;
}

#pragma once
// What every fuzz target shares: a folder of the run's own for the files it hands the readers
// (in memory when the system offers one), the input written there as a file, and a headless
// program whose message boxes answer at once without a word, so that a damaged file's warning
// neither waits nor fills the fuzzer's output.
#include "framework/CApplication.h"
#include "framework/MessageBoxes.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

// The run's own folder, made at the first call.
inline const std::string& folder()
{
    static const std::string made = [] {
        std::string pattern =
            access("/dev/shm", W_OK) == 0 ? "/dev/shm/brindlecot-fuzz-XXXXXX" : "/tmp/brindlecot-fuzz-XXXXXX";
        if (!mkdtemp(&pattern[0])) std::abort();
        return pattern;
    }();
    return made;
}

inline std::string path_of(const std::string& name)
{
    return folder() + "/" + name;
}

// Writes the bytes as the file `name` of the run's folder; its path.
inline std::string write_input(const std::string& name, const uint8_t* data, size_t size)
{
    const std::string path = path_of(name);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    return path;
}

// What `write` writes to a file, as text.
template <class Write> std::string written_text(Write write)
{
    char* text = nullptr;
    size_t length = 0;
    FILE* f = open_memstream(&text, &length);
    write(f);
    std::fclose(f);
    std::string out(text, length);
    std::free(text);
    return out;
}

// A headless program: no display, an application object whose boxes are answered No (or OK) at
// once. The program's data folder is the one BRINDLECOT_DATA names (scripts/fuzz gives the
// normal build's).
inline void start_headless_program()
{
    static const bool started = [] {
        setenv("BRINDLECOT_HEADLESS", "1", 0);
        application = new CApplication("");
        set_message_box_responder([](const MessageBoxRequest&) -> short { return 0; });
        return true;
    }();
    (void)started;
}

}  // namespace fuzz

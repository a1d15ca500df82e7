// The assistant's chord progressions ("Progressions.dat"): whatever the bytes, the reading ends
// without an exception, within the counts' limits, and every progression has its name.
#include "FuzzInput.h"

#include "chords/Progressions.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::start_headless_program();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<ChordProgressionEntry> read = parse_progressions(bytes);
    if (read.size() > 1000) std::abort();
    for (const ChordProgressionEntry& e : read)
        if (e.chords.size() > 1000) std::abort();
    const auto lines = progression_lines(read);
    if (lines.size() != read.size()) std::abort();
    for (size_t i = 0; i < lines.size(); i++)
        if (lines[i].empty() || lines[i][0] != read[i].name) std::abort();
    return 0;
}

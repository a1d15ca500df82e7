// The theme bank (the MIDI files of "Banque de thèmes"): the theme of a file's first track has a
// rhythm code for each of its notes and rests, each a code the theme window knows.
#include "FuzzInput.h"

#include "chords/ThemeBank.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::start_headless_program();
    const std::string path = fuzz::write_input("theme.mid", data, size);
    Theme theme;
    theme.pitches.push_back(60);
    theme.codes.push_back(3);
    if (!read_theme_file(path, &theme)) {
        if (theme.size() != 0) std::abort();  // a refused file leaves no theme
        return 0;
    }
    if (theme.pitches.size() != theme.codes.size()) std::abort();
    for (size_t i = 0; i < theme.pitches.size(); i++) {
        if (theme.pitches[i] != kThemeRest && (theme.pitches[i] < 0 || theme.pitches[i] > 127)) std::abort();
        if (theme_code_ticks(theme.codes[i]) <= 0) std::abort();
    }
    return 0;
}

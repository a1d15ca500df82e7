#pragma once
// The themes of the composition assistant as plain data: a melody taken from the first track of
// a Standard MIDI File of the theme bank ("Banque de thèmes"), as elements of a MIDI pitch (-1
// for a rest) and a rhythm code, quantised to the nearest plain or dotted value with rests for
// the gaps; the bank's names filtered by their prefix; and the playback of a theme at its
// written durations; and the file that keeps the theme window's place. Free of windows and
// threads.
//
// A rhythm code c of 1..8 is the plain value of 0xF00 >> c ticks (1 whole 1920, 3 quarter 480,
// 6 thirty-second 60); 100 + c the dotted value, one and a half times as long.

#include <cstdint>
#include <string>
#include <vector>

// The folder of the bank, relative to the program directory, and the file of the theme
// window's place (in "Misc").
extern const char* const kThemeBankFolder;
extern const char* const kThemeWindowPlaceFile;
// The place of the theme window when its file is missing or unreadable.
constexpr short kThemeWindowDefaultX = 50;
constexpr short kThemeWindowDefaultY = 350;
// Keeps the theme window's place in the user's file "x y", written whole or not at all (the place
// kept before stays when it cannot be written: a full disk, a file the user made read-only);
// false then.
bool keep_theme_window_place(short x, short y);

struct Theme {
    std::vector<short> pitches;  // tab_theme
    std::vector<short> codes;  // tab_theme_rythmes
    short size() const { return (short)pitches.size(); }
    void clear()
    {
        pitches.clear();
        codes.clear();
    }
};
constexpr short kThemeRest = -1;

// The length in ticks of a rhythm code (0 for a code outside 0..8 and 100..108).
int32_t theme_code_ticks(short code);
// The code of a note of `duration` ticks, each bound inclusive, a duration halfway between two
// values going to the shorter: up to 75 a thirty-second (6), 76..105 a dotted thirty-second
// (106), ..., 1201..1680 a dotted half (102), 1681 and more a whole (1).
short theme_code(int32_t duration);

// One event of a track: its time in ticks, status and two data bytes.
struct ThemeEvent {
    int32_t time = 0;
    unsigned char status = 0, data1 = 0, data2 = 0;
};
// Appends to `out` the theme of a track's events, in stored order: each note-on (of a velocity
// above 0, which ends a note) becomes a note
// of the length up to the next note-off (or note-on of velocity 0) of its pitch, a quarter when
// none follows; a gap of more than 15 ticks after the end of the previous note becomes quarter
// and eighth rests (what is left under an eighth is dropped); no rest comes before the first
// note. Times, gaps and lengths are 32-bit: a gap of 32,768 ticks or more still gives its rests
// and a long note keeps its length.
void convert_theme(const std::vector<ThemeEvent>& events, Theme* out);
// Reads the theme of the first track of the MIDI file `path` into `out` (emptied first); false
// when the file cannot be read or has no track (`out` is then empty).
bool read_theme_file(const std::string& path, Theme* out);

// The bank's filter: choice 1..4 keeps the names that start with "AC", "BC", "CC" or "AF"
// (case-sensitive); `names` keep their order.
const char* theme_bank_prefix(short choice);
std::vector<std::string> theme_bank_names(const std::vector<std::string>& names, short choice);

// The first element scrolled out of a theme staff of `slots` elements so that element `index`
// (from 1) is shown: `offset` when it already is, else the element becomes the first shown.
constexpr short theme_offset_showing(short index, short offset, short slots)
{
    return index - offset > slots || index - offset < 1 ? (short)(index - 1) : offset;
}

// The playback of a theme at its written durations: the element being played and when it ends.
struct ThemePlayback {
    short note = 0;  // jeu_theme_note: pitch played (-1 a rest), 0 when off
    short index = 0;  // jeu_theme_index: the element played (from 1), 0 when off
    int32_t next_unit = 0;  // jeu_theme_next_unit: the clock at which it ends

    bool playing() const { return index != 0; }
    // Starts on the first element at clock `now`; false (and off) for an empty theme.
    bool start(const Theme& t, int32_t now);
    // The element in hand has ended at `now`: moves to the next one from the time it was due;
    // false when the theme is over (playback off).
    bool advance(const Theme& t);
    bool due(int32_t now) const { return note != 0 && now >= next_unit; }
    void stop()
    {
        note = 0;
        index = 0;
    }

private:
    void take(const Theme& t, int32_t from);
};

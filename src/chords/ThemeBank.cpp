/*
 * Turns a track's note events into parallel lists of pitches and rhythm codes, and steps through
 * such lists against a clock. Lengths are rounded to codes during conversion, so playback, which
 * turns the codes back into ticks, follows the rounded lengths and not the recorded ones. A
 * playback keeps only a position and not the theme, so the same unchanged theme has to be passed
 * to start and then to each advance.
 */
#include "chords/ThemeBank.h"

#include "framework/UserFiles.h"
#include "midi/CMidiFile.h"
#include "midi/CPiste.h"
#include "platform/FileSystem.h"

const char* const kThemeBankFolder = "Banque de th\xe8mes";  // the program names files in Windows-1252
const char* const kThemeWindowPlaceFile = "PosThemeWindow.dat";

namespace {

constexpr int32_t kQuarter = 480;
constexpr int32_t kEighth = 240;
// A gap after a note up to this many ticks is no rest.
constexpr int32_t kNoRestGap = 15;
constexpr short kQuarterCode = 3, kEighthCode = 4;

// A note-on of velocity 0 ends a note: it starts none.
bool is_note_on(const ThemeEvent& e)
{
    return (e.status & 0xF0) == 0x90 && e.data2 != 0;
}
bool ends_note(const ThemeEvent& e, unsigned char pitch)
{
    if (e.data1 != pitch) return false;
    return (e.status & 0xF0) == 0x80 || ((e.status & 0xF0) == 0x90 && e.data2 == 0);
}

}  // namespace

int32_t theme_code_ticks(short code)
{
    const bool dotted = code > 100;
    const short plain = dotted ? (short)(code - 100) : code;
    if (plain < 0 || plain > 8) return 0;
    // Each step of the code halves 3840 ticks: 3 gives 480 and 103 gives 720. The division comes
    // last and truncates, so 108 gives 15 * 3 / 2 = 22.
    const int32_t ticks = 0xF00 >> plain;
    return dotted ? ticks * 3 / 2 : ticks;
}

short theme_code(int32_t duration)
{
    struct Bound {
        int32_t up_to;
        short code;
    };
    // Each bound is the midpoint of two neighbouring values, as 600 is of 480 and 720. The first
    // match wins, so the bounds must stay ascending: 500 passes 420 and stops at 600, giving code
    // 3.
    static constexpr Bound kBounds[] = {{75, 6},    {105, 106}, {150, 5},   {210, 105}, {300, 4},
                                        {420, 104}, {600, 3},   {840, 103}, {1200, 2},  {1680, 102}};
    for (const Bound& b : kBounds)
        if (duration <= b.up_to) return b.code;
    return 1;
}

void convert_theme(const std::vector<ThemeEvent>& events, Theme* out)
{
    int32_t previous_end = 0;
    for (size_t i = 0; i < events.size(); i++) {
        const ThemeEvent& on = events[i];
        if (!is_note_on(on)) continue;
        // Zero means that no note has ended yet. A note that starts before the previous one ends
        // gets no rest. A gap of 700 ticks gives one quarter rest, and the 220 left are dropped.
        if (previous_end != 0 && on.time > previous_end + kNoRestGap) {
            for (int32_t gap = on.time - previous_end; gap >= kEighth;) {
                const bool quarter = gap >= kQuarter;
                out->pitches.push_back(kThemeRest);
                out->codes.push_back(quarter ? kQuarterCode : kEighthCode);
                gap -= quarter ? kQuarter : kEighth;
            }
        }
        previous_end = on.time;
        int32_t duration = kQuarter;
        for (size_t j = i + 1; j < events.size(); j++)
            if (ends_note(events[j], on.data1)) {
                duration = events[j].time - on.time;
                previous_end = events[j].time;
                break;
            }
        out->pitches.push_back(on.data1);
        out->codes.push_back(theme_code(duration));
    }
}

bool read_theme_file(const std::string& path, Theme* out)
{
    out->clear();
    CMidiFile file;
    if (!file.open(path.c_str()) || file.total() < 1) return false;
    const CPiste* track = file.get(1);
    if (!track) return false;
    std::vector<ThemeEvent> events;
    events.reserve((size_t)track->tot);
    for (int32_t i = 1; i <= track->tot; i++) {
        const MidiEvent& e = track->events[i];
        events.push_back({e.time, (unsigned char)e.buf[0], (unsigned char)e.buf[1], (unsigned char)e.buf[2]});
    }
    convert_theme(events, out);
    return true;
}

const char* theme_bank_prefix(short choice)
{
    static const char* const kPrefixes[] = {"AC", "BC", "CC", "AF"};
    // A choice outside 1..4 falls back to the first prefix.
    return choice >= 1 && choice <= 4 ? kPrefixes[choice - 1] : kPrefixes[0];
}

std::vector<std::string> theme_bank_names(const std::vector<std::string>& names, short choice)
{
    const std::string prefix = theme_bank_prefix(choice);
    std::vector<std::string> kept;
    for (const std::string& n : names)
        if (n.compare(0, prefix.size(), prefix) == 0) kept.push_back(n);
    return kept;
}

void ThemePlayback::take(const Theme& t, int32_t from)
{
    const size_t e = (size_t)(index - 1);
    note = t.pitches[e];
    // The end is counted from the time the element was due, so late calls do not add up: after a
    // quarter started at 1000, an eighth ends at 1720 even when advance comes after 1480.
    next_unit = from + theme_code_ticks(t.codes[e]);
}

bool ThemePlayback::start(const Theme& t, int32_t now)
{
    stop();
    if (t.pitches.empty()) return false;
    index = 1;
    take(t, now);
    return true;
}

bool ThemePlayback::advance(const Theme& t)
{
    const int32_t from = next_unit;
    note = 0;
    index++;
    if (index > t.size()) {
        stop();
        return false;
    }
    take(t, from);
    return true;
}

bool keep_theme_window_place(short x, short y)
{
    return platform::write_text_whole(user_file(kThemeWindowPlaceFile), std::to_string(x) + " " + std::to_string(y));
}

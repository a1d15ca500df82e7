// The theme bank: durations quantised to plain and dotted values, gaps turned into rests, a
// theme read from a MIDI file that the program's own exporter wrote, the bank's prefix filter
// and the playback of a theme at its written durations.
#include "chords/ThemeBank.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "chords/ExportedTheme.h"
#include "framework/UserFiles.h"
#include "platform/TempFolder.h"
#include "support/FileSizeLimit.h"

namespace {

// The theme window's place is kept whole or not at all: a full disk (a size limit on the files a
// process writes stands for it) or a file the user made read-only leaves the place kept before;
// through a symbolic link it is written where the link leads, the link kept.
TEST(ThemeWindowPlace, ThePlaceIsKeptWholeOrNotAtAll)
{
    TempFolder folder;
    const std::string file = folder / kThemeWindowPlaceFile, elsewhere = folder / "elsewhere.dat";
    const struct {
        const char* what;
        rlim_t room;  // the largest file the process may write
        bool linked;  // the place's file a symbolic link to `elsewhere`
        std::filesystem::perms mode;
        bool kept;
    } cases[] = {
        {"room enough", RLIM_INFINITY, false, std::filesystem::perms(0644), true},
        {"no room at all", 0, false, std::filesystem::perms(0644), false},
        {"room for part of it", 4, false, std::filesystem::perms(0644), false},
        {"a read-only file", RLIM_INFINITY, false, std::filesystem::perms(0444), false},
        {"a linked file", RLIM_INFINITY, true, std::filesystem::perms(0644), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(file);
        std::filesystem::remove(elsewhere);
        const std::string target = c.linked ? elsewhere : file;
        std::ofstream(target) << "120 400";
        if (c.linked) std::filesystem::create_symlink(elsewhere, file);
        std::filesystem::permissions(target, c.mode);
        const std::optional<bool> kept = within_file_size(c.room, [&] {
            use_user_folder(folder.path());
            return keep_theme_window_place(1210, -35);
        });
        ASSERT_TRUE(kept.has_value());
        EXPECT_EQ(*kept, c.kept);
        std::ifstream in(target);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.kept ? "1210 -35" : "120 400");
        EXPECT_EQ(std::filesystem::is_symlink(file), c.linked);
        EXPECT_FALSE(std::filesystem::exists(target + ".tmp"));
    }
}

TEST(ThemeCode, DurationsFallOnTheNearestValueTheShorterAtTheBounds)
{
    struct Case {
        int32_t duration;
        short code;
    };
    const Case cases[] = {{1, 6},   {75, 6},   {76, 106},   {105, 106},  {106, 5},  {150, 5},  {151, 105}, {210, 105},
                          {211, 4}, {300, 4},  {301, 104},  {420, 104},  {421, 3},  {600, 3},  {601, 103}, {840, 103},
                          {841, 2}, {1200, 2}, {1201, 102}, {1680, 102}, {1681, 1}, {40000, 1}};
    for (const Case& c : cases) EXPECT_EQ(theme_code(c.duration), c.code) << c.duration;
    struct Length {
        short code;
        int32_t ticks;
    };
    const Length lengths[] = {{1, 1920},  {3, 480},   {6, 60},   {102, 1440}, {103, 720},
                              {104, 360}, {105, 180}, {106, 90}, {9, 0},      {-1, 0}};
    for (const Length& l : lengths) EXPECT_EQ(theme_code_ticks(l.code), l.ticks) << l.code;
}

ThemeEvent on(int32_t t, unsigned char pitch, unsigned char velocity = 100, unsigned char channel = 0)
{
    return {t, (unsigned char)(0x90 | channel), pitch, velocity};
}
ThemeEvent off(int32_t t, unsigned char pitch, unsigned char channel = 0)
{
    return {t, (unsigned char)(0x80 | channel), pitch, 0};
}

TEST(ThemeConversion, NotesEndAtTheirOwnPitchAndUnendedNotesAreQuarters)
{
    Theme t;
    convert_theme(
        {
            {0, 0xB0, 7, 100},  // a controller is no note
            on(100, 60),
            on(200, 60),  // struck again before its end: passed over by the first search,
            off(340, 60, 3),  // which this ends on another channel (240), and a note of its own (140)
            on(340, 62),
            on(820, 62, 0),  // a note-on of velocity 0 ends it (480) and starts nothing
            on(2000, 64),  // no end: a quarter, the next gap from its start
            on(3000, 65),
            off(3120, 65),
        },
        &t);
    // 64 starts 1180 after 62 ended (two quarter rests); 65 starts 1000 after 64's start.
    EXPECT_EQ(t.pitches, (std::vector<short>{60, 60, 62, -1, -1, 64, -1, -1, 65}));
    EXPECT_EQ(t.codes, (std::vector<short>{4, 5, 3, 3, 3, 3, 3, 3, 5}));
}

// A melody written as a track (notes after a lead-in of silence, with their gaps) through the
// program's own importer and exporter, then read back as a theme.
class ThemeFromExportedFile : public ::testing::Test {
protected:
    std::string exported(const SmfTrack& melody)
    {
        const std::string out = folder / "AC Essai.MID";
        export_theme(folder.path(), out, melody);
        return out;
    }
    TempFolder folder;
};

TEST_F(ThemeFromExportedFile, LengthsAndGapsBecomeCodesAndRests)
{
    SmfTrack m;
    m.note(480, 0, 60, 75)  // after silence: no leading rest
        .note(1000, 0, 62, 76)  // two quarter rests, 40 ticks dropped
        .note(300, 0, 64, 600)  // one eighth rest
        .note(15, 0, 65, 601)  // no rest
        .note(0, 0, 67, 1680)
        .note(40000, 0, 69, 1681)  // 83 quarter rests, 160 ticks dropped
        .note(0, 0, 71, 40000);  // a long note keeps its length
    Theme t;
    ASSERT_TRUE(read_theme_file(exported(m), &t));
    std::vector<short> pitches = {60, -1, -1, 62, -1, 64, 65, 67};
    std::vector<short> codes = {6, 3, 3, 106, 4, 3, 103, 102};
    pitches.insert(pitches.end(), 83, -1);
    codes.insert(codes.end(), 83, 3);
    for (short p : {69, 71}) pitches.push_back(p);
    for (short c : {1, 1}) codes.push_back(c);
    EXPECT_EQ(t.pitches, pitches);
    EXPECT_EQ(t.codes, codes);
}

TEST(ThemeFile, AFileThatCannotBeReadLeavesTheThemeEmpty)
{
    TempFolder folder;
    const std::string bad = folder / "bad.mid";
    std::ofstream(bad) << "not a MIDI file";
    Theme t;
    t.pitches = {60};
    t.codes = {3};
    for (const std::string& path : {bad, folder / "missing.mid"}) {
        EXPECT_FALSE(read_theme_file(path, &t)) << path;
        EXPECT_EQ(t.size(), 0) << path;
        EXPECT_TRUE(t.codes.empty()) << path;
    }
}

TEST(ThemeBankNames, EachChoiceKeepsItsPrefixCaseSensitive)
{
    const std::vector<std::string> files = {"AC Un",   "ac deux", "BC Trois", "AF Quatre",
                                            "CC Cinq", "AC Six",  "XAC",      "A"};
    struct Case {
        short choice;
        std::vector<std::string> kept;
    };
    const Case cases[] = {{1, {"AC Un", "AC Six"}}, {2, {"BC Trois"}}, {3, {"CC Cinq"}}, {4, {"AF Quatre"}}};
    for (const Case& c : cases) EXPECT_EQ(theme_bank_names(files, c.choice), c.kept) << c.choice;
}

TEST(ThemePlaying, ElementsFollowAtTheirWrittenDurationsRestsIncluded)
{
    Theme t;
    t.pitches = {60, kThemeRest, 64};
    t.codes = {3, 4, 102};
    ThemePlayback p;
    EXPECT_FALSE(p.start(Theme{}, 0));
    EXPECT_FALSE(p.playing());
    ASSERT_TRUE(p.start(t, 1000));
    EXPECT_EQ(p.note, 60);
    EXPECT_EQ(p.index, 1);
    EXPECT_FALSE(p.due(1479));
    ASSERT_TRUE(p.due(1480));
    ASSERT_TRUE(p.advance(t));
    EXPECT_EQ(p.note, kThemeRest);
    EXPECT_EQ(p.next_unit, 1720);
    ASSERT_TRUE(p.advance(t));
    EXPECT_EQ(p.note, 64);
    EXPECT_EQ(p.index, 3);
    EXPECT_EQ(p.next_unit, 1720 + 1440);
    EXPECT_FALSE(p.advance(t));
    EXPECT_FALSE(p.playing());
    EXPECT_EQ(p.note, 0);
}

TEST(ThemePlaying, TheStaffScrollsSoThatThePlayedElementIsShown)
{
    struct Case {
        short index, offset, slots, shown_from;
    };
    const Case cases[] = {
        {1, 0, 53, 0},    {53, 0, 53, 0},  {54, 0, 53, 53},  // element 54 of a free staff: first shown
        {36, 0, 36, 0},   {37, 0, 36, 36},  // the canvas staff shows 36
        {5, 10, 53, 4},  // scrolled past it: back to it
        {60, 53, 53, 53},
    };
    for (const Case& c : cases)
        EXPECT_EQ(theme_offset_showing(c.index, c.offset, c.slots), c.shown_from) << c.index << " " << c.offset;
}

}  // namespace

// The assistant's data that comes with the program: the ten grids the grid popup lists are read
// whole and every cell's name is a chord the dictionary accepts; the default styles load with
// several variations; the progressions file holds the common progressions under French names,
// each chord one the dictionary accepts; the theme bank has melodies under each of its four
// prefixes, each read as a theme; the logo and the theme window's place are there.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "chords/HarmonyGrid.h"
#include "support/TestPaths.h"
#include "chords/Progressions.h"
#include "chords/ThemeBank.h"
#include "framework/AppFixture.h"
#include "midi/CStyleFile.h"
#include "platform/FileSystem.h"
#include "score/CChord.h"
#include "score/MusicClasses.h"
#include "support/ChordNoteNames.h"

namespace {

// Each entry is both the file's stem under misc/Harmony and the name handed to the reader, so it
// must match the file on disk exactly.
const char* const kGrids[] = {"Accord Blues",
                              "Accords combinés",
                              "Accords de base - Mineur",
                              "Accords de base",
                              "Accords de Do Majeur",
                              "Accords de La Mineur harmonique",
                              "Accords de La Mineur Mélodique descendant",
                              "Accords de neuvième",
                              "Accords de septième",
                              "Accords divers"};

// Runs each test from inside the data directory with the music classes initialised. The current
// directory belongs to the whole process, so it is put back afterwards; otherwise later tests
// would resolve relative paths from the wrong place.
class ShippedData : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // Must be read before the directory changes, since TearDown returns to this value.
        previous = platform::current_directory();
        // A failure here leaves SetUp at once, and googletest then skips the test body.
        ASSERT_TRUE(platform::set_current_directory(build_data_dir()));
        init_music_classes();
    }
    void TearDown() override
    {
        quit_music_classes();
        // The shared chord-name environment is set up again once the music classes have been shut
        // down, for the tests that follow in the same process.
        chord_note_names_environment->SetUp();
        platform::set_current_directory(previous);
        AppFixture::TearDown();
    }
    std::string previous;
};

TEST_F(ShippedData, EveryGridCellIsAChordTheDictionaryAccepts)
{
    for (const char* name : kGrids) {
        HarmonyGrid g;
        const std::string path = std::string(build_data_dir()) + "/misc/Harmony/" + name + ".dat";
        // An assertion rather than an expectation: the checks below need a grid that was really
        // read, so the first failure ends the test.
        ASSERT_EQ(read_harmony_file(path, name, &g), HarmonyRead::ok) << name;
        EXPECT_GE(g.cells(), 7) << name;
        EXPECT_EQ(g.cells(), g.nwch * g.nhch) << name;
        EXPECT_FALSE(g.description.empty()) << name;
        EXPECT_EQ(g.first_chord, 1) << name;
        for (short c = 1; c <= g.cells(); c++) {
            // set_chord_name is given a pointer to writable characters, so it gets a local copy of
            // the cell's name; the failure messages ask the grid for the name again.
            std::string text = g.cell_name(c);
            CChord chord;
            EXPECT_TRUE(chord.set_chord_name(&text[0])) << name << ", cell " << c << ": " << g.cell_name(c);
            EXPECT_GE(chord.get_chord_total(), 3) << name << ": " << g.cell_name(c);
            EXPECT_GE(g.cell_key(c), -6) << name;
            EXPECT_LE(g.cell_key(c), 6) << name;
        }
    }
}

TEST_F(ShippedData, TheDefaultStylesLoadWithSeveralVariations)
{
    // The accents are single code-page bytes, and the names carry neither folder nor extension.
    for (const char* name : {"Styles Vari\xe9t\xe9s", "Chansons Rock (Slow-ballads) Canevas (1)"}) {
        CStyleFile style;
        ASSERT_TRUE(style.load_from_file(name)) << name;
        EXPECT_GE(style.total_variations(), 4) << name;
        // Variations are numbered from 1, so the total itself is a valid index.
        for (short v = 1; v <= style.total_variations(); v++) {
            EXPECT_GT(style.get_length(v), 0) << name << " " << v;
            EXPECT_GT(style.get_variation(v)->tot_mes, 0) << name << " " << v;
        }
    }
}

TEST_F(ShippedData, TheProgressionsFileHoldsTheCommonProgressionsNamedInFrench)
{
    bool found = false;
    const std::vector<ChordProgressionEntry> p =
        read_progressions_file(std::string(build_data_dir()) + "/misc/Progressions.dat", &found);
    ASSERT_TRUE(found);
    ASSERT_GE(p.size(), 12u);
    // Each common progression, found by a part of its name, with its number of chords.
    struct Wanted {
        const char* name;
        size_t chords;
    };
    const Wanted wanted[] = {{"Cadence parfaite I-IV-V-I en Do", 4},
                             {"Cadence II-V-I en Do", 3},
                             {"(I-VI-IV-V) en Do", 4},
                             {"Progression pop (I-V-VI-IV)", 4},
                             {"Blues de douze mesures en Do", 12},
                             {"Cadence plagale", 3},
                             {"Cadence andalouse", 4}};
    for (const Wanted& w : wanted) {
        const ChordProgressionEntry* e = nullptr;
        // There is no break, so the last entry containing the text wins. The pointer refers into
        // p, which must stay unchanged while it is used.
        for (const ChordProgressionEntry& c : p)
            if (c.name.find(w.name) != std::string::npos) e = &c;
        ASSERT_NE(e, nullptr) << w.name;
        EXPECT_EQ(e->chords.size(), w.chords) << w.name;
    }
    const ChordProgressionEntry* fifties = nullptr;
    for (const ChordProgressionEntry& c : p)
        if (c.name.find("(I-VI-IV-V)") != std::string::npos) fifties = &c;
    ASSERT_NE(fifties, nullptr);
    // The expected name is split into two literals because a hex escape takes every hex digit
    // after it: written in one piece, the "e" of "es" would be read as part of \xe9.
    EXPECT_EQ(fifties->name,
              "Progression des ann\xe9"
              "es 50 (I-VI-IV-V) en Do")
        << "written in the program's code page";
    EXPECT_EQ(fifties->chords, (std::vector<std::string>{"C", "Am", "F", "G"}));
    for (const ChordProgressionEntry& e : p) {
        // A carriage return left in a name would mean that a line end had been read as text.
        EXPECT_EQ(e.name.find_first_of("\r\n"), std::string::npos) << e.name;
        EXPECT_GE(e.chords.size(), 3u) << e.name;
        for (const std::string& name : e.chords) {
            std::string text = name;
            CChord chord;
            EXPECT_TRUE(chord.set_chord_name(&text[0])) << e.name << ": " << name;
            EXPECT_GE(chord.get_chord_total(), 3) << e.name << ": " << name;
        }
    }
}

TEST_F(ShippedData, TheThemeBankHasMelodiesUnderEachPrefixAndEachIsReadAsATheme)
{
    namespace fs = std::filesystem;
    // This folder name is spelled in UTF-8, where the accented letter takes two bytes, unlike the
    // single-byte names inside the progressions file.
    const fs::path bank = fs::path(build_data_dir()) / "Banque de th\xc3\xa8mes";
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(bank))
        if (e.path().extension() == ".mid") names.push_back(e.path().stem().string());
    for (short choice = 1; choice <= 4; choice++)
        EXPECT_GE(theme_bank_names(names, choice).size(), 3u) << theme_bank_prefix(choice);
    size_t prefixed = 0;
    for (short choice = 1; choice <= 4; choice++) prefixed += theme_bank_names(names, choice).size();
    // The four counts must add up to the number of files. With 12 files, one lacking a prefix
    // would bring the sum down to 11, while one listed under two prefixes would push it up.
    EXPECT_EQ(prefixed, names.size()) << "every theme carries one of the four prefixes";
    for (const std::string& name : names) {
        const fs::path path = bank / (name + ".mid");
        // A Standard MIDI File of several tracks at 480 ticks a quarter, as the exporter writes.
        std::ifstream f(path, std::ios::binary);
        // Room for the whole MIDI header chunk: a 4-byte tag, a 4-byte length, then three 2-byte
        // fields for format, track count and division. It starts zeroed, so a file that is missing
        // or too short fails the checks below instead of comparing leftover memory.
        unsigned char head[14] = {};
        f.read(reinterpret_cast<char*>(head), sizeof head);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(head), 4), "MThd") << name;
        // The fields are big-endian, so the format's low byte is the second one, at offset 9.
        EXPECT_EQ(head[9], 1) << name << ": format 1";
        // High byte first: 480 is stored as 1 and 224, since 1 * 256 + 224 = 480.
        EXPECT_EQ(head[12] * 256 + head[13], 480) << name;
        Theme t;
        ASSERT_TRUE(read_theme_file(path.string(), &t)) << name;
        short notes = 0;
        for (short i = 0; i < t.size(); i++) {
            EXPECT_GT(theme_code_ticks(t.codes[(size_t)i]), 0) << name << " element " << i;
            // A rest still needs a positive duration, checked just above, but it has no pitch to
            // hold to the range and does not count towards the 16 notes.
            if (t.pitches[(size_t)i] == kThemeRest) continue;
            notes++;
            EXPECT_GE(t.pitches[(size_t)i], 48) << name;
            EXPECT_LE(t.pitches[(size_t)i], 96) << name;
        }
        EXPECT_GE(notes, 16) << name;
        EXPECT_NE(t.pitches.front(), kThemeRest) << name << ": no rest before the first note";
    }
}

TEST_F(ShippedData, TheLogoAndTheThemeWindowsPlaceAreThere)
{
    // The canvas assistant's logo: a 240 x 105 bitmap.
    std::ifstream logo(std::string(build_data_dir()) + "/misc/Bitmaps/logo2.bmp", std::ios::binary);
    // These 26 bytes cover the 14-byte bitmap file header and the start of the info header, up to
    // the end of the width and height.
    unsigned char head[26] = {};
    ASSERT_TRUE(logo.read(reinterpret_cast<char*>(head), sizeof head));
    EXPECT_EQ(head[0], 'B');
    EXPECT_EQ(head[1], 'M');
    // Bitmap fields are little-endian, so the lowest byte comes first: a width of 240 is stored as
    // 240, 0, 0, 0.
    auto word = [&](int at) { return head[at] | head[at + 1] << 8 | head[at + 2] << 16 | head[at + 3] << 24; };
    EXPECT_EQ(word(18), 240);
    // The sign of a bitmap's height only tells the row order, negative meaning top row first, so
    // both orders are accepted.
    EXPECT_EQ(std::abs(word(22)), 105);
    // The theme window's place: its default one.
    std::ifstream place(std::string(build_data_dir()) + "/misc/" + kThemeWindowPlaceFile);
    // The file holds two whitespace-separated integers, x before y; the assertion fails if either
    // cannot be read.
    int x = -1, y = -1;
    ASSERT_TRUE(place >> x >> y);
    EXPECT_EQ(x, kThemeWindowDefaultX);
    EXPECT_EQ(y, kThemeWindowDefaultY);
}

}  // namespace

// Bounded random-input tests of the chord readers: chord names of every shape given to the
// parser, damaged copies of the shipped dictionary file and of progression records. Each must
// be refused or read without any fault; the sanitizer build checks every access.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "framework/Vector.h"
#include "support/TestPaths.h"
#include "score/CChord.h"
#include "score/CChordLibrary.h"
#include "score/CChordProgression.h"
#include "score/MusicGlobals.h"
#include "framework/Arrays.h"

namespace {

// Reads in binary so the Latin-1 bytes stay as they are. A file that cannot be opened gives an
// empty string, which the dictionary test asserts against before using it as a seed.
std::string shipped_dictionary()
{
    std::ifstream in(std::string(build_data_dir()) + "/misc/CHORDS.DEF", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Works on its own copy of the seed and applies one to four random edits, each at a position drawn
// from the length the text has by then.
std::string mutate(std::string s, std::mt19937& rng)
{
    // Gives 0 to n - 1; n = 0 is answered apart because n - 1 would wrap to the largest size_t.
    auto pick = [&](size_t n) { return n ? std::uniform_int_distribution<size_t>(0, n - 1)(rng) : 0; };
    const char* interesting[] = {"\"", "(", ")", ",", "-1", "32767", "99999", "\n", "\0", "texte(", "dessin("};
    for (int k = 1 + (int)pick(4); k > 0; k--) {
        switch (pick(5)) {
        case 0:
            if (!s.empty()) s[pick(s.size())] = (char)pick(256);
            break;
        case 1: s.insert(pick(s.size() + 1), interesting[pick(11)]); break;
        // The new size is at most the current one, so this only cuts the tail, possibly down to
        // nothing.
        case 2: s.resize(pick(s.size() + 1)); break;
        case 3:
            if (!s.empty()) s.erase(pick(s.size()), 1 + pick(20));
            break;
        default: s.insert(pick(s.size() + 1), std::string(pick(1500), (char)pick(256))); break;
        }
    }
    return s;
}

TEST(ChordFuzz, ChordNamesOfEveryShape)
{
    CChordLibrary library;
    ASSERT_EQ(library.load(), 1);
    // The global borrows a local object, so it is set only after the load has succeeded and
    // cleared before the library goes out of scope.
    chord_library = &library;
    std::mt19937 rng(28);
    const char pieces[][6] = {"C",  "d", "Sol", "r\xE9", "#", "b", "m",    "Maj7", "SUS", "dim7", "9",   "11",
                              "13", "(", ")",   "/",     " ", "x", "\xFF", ",",    "7",   "6",    "min", "aug"};
    for (int round = 0; round < 4000; round++) {
        std::string text;
        // Most names have 0 to 8 pieces; rounds 0, 50, 100 and so on allow up to 400, to press on
        // length limits.
        int count = std::uniform_int_distribution<int>(0, round % 50 == 0 ? 400 : 8)(rng);
        for (int i = 0; i < count; i++) text += pieces[std::uniform_int_distribution<int>(0, 23)(rng)];
        std::string copy = text;
        CArrayInt def;
        short root, bass, id;
        if (name_to_chord(&copy[0], &def, &root, &bass, &id)) {
            EXPECT_EQ(copy.size(), text.size());  // respelling never changes the length
            EXPECT_GE(def.total(), 1);
        }
        CChord chord;
        // Starts again from the untouched text, since the parser above may have respelled its
        // buffer.
        copy = text;
        if (chord.set_chord_name(&copy[0])) {
            EXPECT_LE(chord.chord_name.length(), CHORD_NAME_MAX);
            EXPECT_EQ(std::strchr(chord.chord_name.get(), ','), nullptr);
        }
        // Runs for refused names too. Round 0 gives (-4, -6) and round 10 gives (-3, 4); the pairs
        // repeat after 9 x 13 = 117 rounds.
        chord.transpose((short)(round % 9 - 4), (short)(round % 13 - 6));
        delete_vect_dessin(library.create_chord_symbol(&chord));
    }
    chord_library = nullptr;
}

TEST(ChordFuzz, DamagedDictionaryFiles)
{
    const std::string seed = shipped_dictionary();
    ASSERT_FALSE(seed.empty());
    std::mt19937 rng(2801);
    for (int round = 0; round < 600; round++) {
        std::string bytes = mutate(seed, rng);
        FILE* f = fmemopen(bytes.empty() ? nullptr : &bytes[0], bytes.size(), "rb");
        // An emptied text may give no stream, as fmemopen can refuse a size of zero.
        if (!f) continue;
        CChordLibrary library;
        // The result is ignored on purpose: after a refused load the library must still withstand
        // the chord drawing below.
        library.load(f);
        std::fclose(f);
        chord_library = &library;
        CChord chord;
        char name[] = "C7/E";
        chord.set_chord_name(name);
        delete_vect_dessin(library.create_chord_symbol(&chord));
        chord_library = nullptr;
    }
}

TEST(ChordFuzz, DamagedProgressionRecords)
{
    // The seed begins inside the first record, past its tag and opening parenthesis.
    const std::string seed = "3,4,0)\nch(C7,1,0,0)\nch(F#m/A,2,480,4)\n"
                             "chan(2,1,0,1,1,2,0,0,12,2,\"F#m\",3,\"A6\",-32763,1289,2,0,1,1289,2)\nch(G,3,0,0)\n";
    std::mt19937 rng(2810);
    for (int round = 0; round < 2000; round++) {
        std::string bytes = mutate(seed, rng);
        FILE* f = fmemopen(bytes.empty() ? nullptr : &bytes[0], bytes.size(), "rb");
        if (!f) continue;
        CChordProgression p;
        p.read(f);
        std::fclose(f);
        char* out = nullptr;
        size_t size = 0;
        FILE* w = open_memstream(&out, &size);
        p.write(w);
        // Closing brings out and size up to date; the buffer then belongs to the caller, hence the
        // free.
        std::fclose(w);
        free(out);
    }
}

}  // namespace

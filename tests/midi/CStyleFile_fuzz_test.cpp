// Bounded random-input test of the style reader: damaged copies of the authored styles' three
// files (bytes changed, numbers replaced by extreme ones, lines repeated, files cut short or
// lengthened) must load or be refused without any fault, and what loads must play; the
// sanitizer build checks every access.
#include "MidiFixture.h"
#include "support/TestPaths.h"

#include "midi/CStyleFile.h"
#include "score/CChord.h"
#include "support/WrittenFile.h"

#include <fstream>
#include <random>
#include <sstream>

namespace {

// A file that cannot be opened comes back as an empty string, with no error raised; mutate copes
// with that.
std::string file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string mutate(std::string s, std::mt19937& rng)
{
    // Draws an index below n. The test for 0 matters because n - 1 would wrap round to the largest
    // size_t.
    auto pick = [&](size_t n) { return n ? std::uniform_int_distribution<size_t>(0, n - 1)(rng) : 0; };
    const char* numbers[] = {"0", "-1", "32767", "-32768", "99999999", "100", "7", "1000", "\r\n", "*"};
    int edits = 1 + (int)pick(4);
    for (int e = 0; e < edits; ++e) {
        switch (pick(6)) {
        case 0:
            // On an empty text pick would return 0 and the write would land on the terminator,
            // hence the guard.
            if (!s.empty()) s[pick(s.size())] = (char)rng();
            break;
        case 1:  // a number somewhere
            s.insert(pick(s.size() + 1), numbers[pick(10)]);
            break;
        // Only ever shortens, since pick gives at most the present size.
        case 2: s.resize(pick(s.size() + 1)); break;
        case 3: s.append(pick(300), (char)rng()); break;
        case 4: {  // a stretch repeated
            size_t at = pick(s.size() + 1), n = pick(200);
            std::string part = s.substr(at, n);
            // All copies go in at the same place, so the stretch ends up 21 times in a row; substr
            // has already cut it at the end of the text.
            for (int r = 0; r < 20; r++) s.insert(at, part);
            break;
        }
        default:
            if (!s.empty()) s[pick(s.size())] = numbers[pick(10)][0];
            break;
        }
    }
    return s;
}

}  // namespace

class StyleFuzz : public MidiFixture {};

TEST_F(StyleFuzz, DamagedStylesLoadOrAreRefusedWithoutFault)
{
    write_prefs();
    make_midi();
    const std::string from = std::string(build_data_dir()) + "/misc/Styles/";
    // A fixed seed, so a failing round can be repeated with the same standard library.
    std::mt19937 rng(27);
    CChord chord;
    chord.chord.add(62);
    chord.chord.add(65);
    chord.chord.add(69);
    const char* names[] = {"Pop", "Valse", "Swing", "Bossa"};
    int loaded = 0;
    for (int round = 0; round < 240; round++) {
        const char* name = names[round % 4];
        std::string files[3] = {file_bytes(from + name + ".mid"), file_bytes(from + name + ".dat"),
                                file_bytes(from + name + ".cho")};
        // Rounds 0-3 damage the .mid of each style in turn, 4-7 the .dat, 8-11 the .cho; 240
        // rounds give each pairing 20 turns.
        files[round / 4 % 3] = mutate(files[round / 4 % 3], rng);
        // Round 0 damages .mid and .cho; in round 7 the index is 1 both times, so the .dat is
        // damaged twice.
        if (round % 7 == 0) files[2 - round / 4 % 3] = mutate(files[2 - round / 4 % 3], rng);
        write_file(dir + "/F.mid", files[0]);
        write_file(dir + "/F.dat", files[1]);
        write_file(dir + "/F.cho", files[2]);
        CStyleFile s;
        if (!s.load_from_folder(dir.c_str(), "F")) {
            EXPECT_EQ(s.total_variations(), 0);
            continue;
        }
        loaded++;
        EXPECT_LE(s.total_variations(), STYLE_MAX_VARIATIONS);
        s.arranger(&chord);
        CArrayInt vars;
        // Variations count from 1, so 0 and total + 1 are deliberately numbers of no variation.
        for (short v = 0; v <= s.total_variations() + 1; v++) vars.add(v);
        s.start(&vars);
        // The times rise because each call carries on from where the last one stopped.
        for (int32_t when : {0, 500, 4000, 1 << 20}) s.play_upto(&vars, when);
        for (short v = 1; v <= s.total_variations(); v++) {
            CStyleVariation* var = s.get_variation(v);
            EXPECT_GE(var->stop_time, var->start_time);
            EXPECT_LE(var->chords.total(), STYLE_MAX_CHORD_LINES);
            // The two lists run in parallel: comnum holds the chord line of the comment at the
            // same index.
            EXPECT_EQ(var->comment.total(), var->comnum.total());
        }
        drain(1);
        drain(7);
    }
    // Without this the test could pass with every file refused and nothing played.
    EXPECT_GT(loaded, 40) << "most damaged texts still load";
}

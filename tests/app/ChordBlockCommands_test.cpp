// The assistant's measure commands on chord blocks: a chord held longer pushes the later
// chords on, the transposition dialog's interval in steps and semitones, and the names that a
// transposition gives the blocks.
#include "app/ChordBlockCommands.h"

#include <gtest/gtest.h>

#include "score/CChord.h"
#include "score/CChordLibrary.h"
#include "score/MusicGlobals.h"
#include "support/ChordNoteNames.h"

namespace {

TEST(HoldChord, LaterChordsMoveOnAndThoseAtTheEndAreDropped)
{
    const std::vector<std::string> chords = {"", "C", "F", "G", "", "Am", "Dm"};
    struct Row {
        short current, n;
        std::vector<std::string> expected;
    };
    for (const Row& r : {Row{2, 1, {"", "C", "F", "", "G", "", "Am"}}, Row{2, 2, {"", "C", "F", "", "", "G", ""}},
                         Row{1, 3, {"", "C", "", "", "", "F", "G"}}, Row{5, 1, {"", "C", "F", "G", "", "Am", ""}},
                         Row{6, 4, chords}, Row{2, 0, chords}, Row{2, 9, {"", "C", "F", "", "", "", ""}}})
        EXPECT_EQ(hold_chord(chords, r.current, r.n), r.expected) << r.current << " " << r.n;
}

TEST(TranspositionInterval, ValueTypeOctavesAndDirection)
{
    struct Row {
        IntervalChoice interval;
        short steps, semitones;
    };
    for (const Row& r : {Row{{1, 1, 0, 1}, 0, 0},  // unison
                         Row{{2, 1, 0, 1}, 1, 2},  // major second
                         Row{{2, 3, 0, 1}, 1, 1},  // minor second
                         Row{{3, 3, 0, 1}, 2, 3},  // minor third
                         Row{{3, 2, 0, 1}, 2, 2},  // diminished third
                         Row{{4, 2, 0, 1}, 3, 4},  // diminished fourth
                         Row{{4, 6, 0, 1}, 3, 6},  // augmented fourth
                         Row{{5, 1, 0, 2}, -4, -7},  // a fifth down
                         Row{{5, 3, 0, 1}, 4, 7},  // a fifth has no minor form
                         Row{{7, 3, 0, 1}, 6, 10},  // minor seventh
                         Row{{8, 1, 1, 1}, 14, 24},  // two octaves
                         Row{{6, 3, 1, 2}, -12, -20}}) {
        const Transposition t = transposition_of(r.interval);
        EXPECT_EQ(t.steps, r.steps) << r.interval.value << "/" << r.interval.type;
        EXPECT_EQ(t.semitones, r.semitones) << r.interval.value << "/" << r.interval.type;
    }
}

// The chord a chord block's name stands for: its root, bass (-1 none) and type (-1 when the
// name is no chord).
struct TransposedBlockChord {
    short root = -1, bass = -1, id = -1;
};

TransposedBlockChord chord_of_block_name(const std::string& name)
{
    std::vector<char> text(name.begin(), name.end());
    text.push_back(0);
    CChord chord;
    if (!chord.set_chord_name(text.data())) return {};
    return {chord.base_note, chord.alt_bass, chord.chord_id};
}

int pitch_class_of_note(short note)
{
    return (note & 0x7F) % 12;
}

// A chord block transposed by any interval names the chord it now stands on, which the band and
// a saved score read back from the name: Ab up a minor second is Bbb (heard as A), and the
// transposition back gives Ab again.
TEST(TransposedChordNames, ReadBackAsTheChordsTheyName)
{
    chord_note_names_environment->SetUp();  // another test of the program may have changed them
    CChordLibrary library;
    ASSERT_EQ(library.load(), 1);
    CChordLibrary* const saved_library = chord_library;
    CArrayString* const saved_names = note_names;
    chord_library = &library;
    note_names = chord_note_list(1);  // the letters, as the dictionary's notation asks
    const KeyLetters c_major{};
    struct Interval {
        const char* what;
        short steps, semitones;
    };
    const Interval intervals[] = {
        {"minor second up", 1, 1},      {"minor second down", -1, -1}, {"augmented second up", 1, 3},
        {"diminished fourth up", 3, 4}, {"augmented unison up", 0, 1}, {"diminished fifth down", -4, -6},
    };
    for (const char* root : {"C", "C#", "Db", "D", "Eb", "E", "F", "F#", "Gb", "G", "G#", "Ab", "A", "Bb", "B", "Cb"})
        for (const char* type : {"", "m7", "7", "dim"})
            for (const char* bass : {"", "/E", "/Bb", "/F#"})
                for (const Interval& i : intervals) {
                    const std::string name = std::string(root) + type + bass;
                    const TransposedBlockChord before = chord_of_block_name(name);
                    ASSERT_NE(before.id, -1) << name;
                    const std::string moved = transposed_chord_name(name, {i.steps, i.semitones, false}, c_major);
                    SCOPED_TRACE(name + " " + i.what + ": " + moved);
                    const TransposedBlockChord after = chord_of_block_name(moved);
                    ASSERT_NE(after.id, -1) << "the transposed name reads";
                    EXPECT_EQ(after.id, before.id);
                    EXPECT_EQ(pitch_class_of_note(after.root),
                              (pitch_class_of_note(before.root) + i.semitones + 24) % 12);
                    EXPECT_EQ(after.bass == -1, before.bass == -1);
                    if (before.bass != -1) {
                        EXPECT_EQ(pitch_class_of_note(after.bass),
                                  (pitch_class_of_note(before.bass) + i.semitones + 24) % 12);
                    }
                    const TransposedBlockChord back = chord_of_block_name(
                        transposed_chord_name(moved, {(short)-i.steps, (short)-i.semitones, false}, c_major));
                    EXPECT_EQ(back.root, before.root) << "and back";
                    EXPECT_EQ(back.bass, before.bass) << "and back";
                    EXPECT_EQ(back.id, before.id) << "and back";
                }
    chord_library = saved_library;
    note_names = saved_names;
}

}  // namespace

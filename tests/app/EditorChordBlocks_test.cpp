// A library score in the score editor keeps its chord blocks, its chord progression and its band
// together through the editor's edits: after "Transposer..." of measures of the first staff, a
// change of key that transposes the music, a chord chosen with the chord-symbol tool, measures
// pasted or erased, a block erased, the red blocks name the chords the melody now stands on, the progression
// holds the same chords, and the band plays what arranging afresh from the blocks plays.
#include "ChordBlockNames.h"
#include "ShellFixture.h"

#include "app/ChordBlockCommands.h"
#include "chords/ProgressionWriting.h"
#include "app/MenuCommands.h"
#include "app/OpenDocument.h"
#include "app/StyleArrangement.h"
#include "app/ViewArrangement.h"
#include "app/ViewBrindlecot.h"
#include "editor/Editeur.h"
#include "layout/SystemHeaders.h"
#include "layout/UtilitairesPartition.h"
#include "midi/BlockCommands.h"
#include "midi/ScoreEditCommands.h"
#include "score/CChord.h"
#include "score/CChordProgression.h"
#include "score/CKeySig.h"
#include "score/CMeasure.h"
#include "score/CTextBloc.h"
#include "score/MusicGlobals.h"
#include "score/Piste.h"
#include "score/ScoreItems.h"
#include "tools/ScoreDispatchChordUse.h"
#include "tools/ScoreDispatchKeySignatures.h"
#include "tools/ScoreDispatchSelection.h"
#include "tools/ScoreDispatchText.h"
#include "score/ToolNumbers.h"
#include "score/ToolsManager.h"
#include "framework/Event.h"
#include "support/MajorSecondUp.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr short kMeasuresLooked = 8;

class EditorChordBlocks : public ShellFixture {
protected:
    // The library's "Au clair de la lune" opened afresh, in the score editor or the play-along view.
    static void open_lune(DocumentShown shown)
    {
        if (doc) discard_document();
        // The program names its files in Windows-1252.
        const std::string path =
            std::string(std::getenv("BRINDLECOT_DATA")) + "/Biblioth\xE8que d'origine/Au clair de la lune.bcc";
        ASSERT_EQ(load_document(path.c_str(), shown), 1);
        ASSERT_NE(view, nullptr);
    }
    // The same in the score editor, its band arranged from styles.
    static void open_in_editor()
    {
        ASSERT_NO_FATAL_FAILURE(open_lune(DocumentShown::Editor));
        ASSERT_TRUE(arranged_from_styles(doc)) << "a band arranged from styles";
    }

    // The first chord block of each column 1..8, "" for none.
    static std::vector<std::string> chord_blocks() { return chord_block_names(kMeasuresLooked); }

    // The chord block in force at each column: the last one written up to it.
    static std::vector<std::string> in_force(std::vector<std::string> blocks)
    {
        for (size_t m = 1; m < blocks.size(); m++)
            if (blocks[m].empty()) blocks[m] = blocks[m - 1];
        return blocks;
    }

    // The chord the progression holds in force at the start of each column 1..8, as a block
    // writes it.
    static std::vector<std::string> progression()
    {
        std::vector<std::string> names;
        CChordProgression* prog = doc->sub_doc[1].chprog;
        for (short m = 1; m <= kMeasuresLooked; m++) {
            const short index = prog ? prog->get_chord_index(m, 0, 0) : 0;
            CChord* chord = index ? prog->get_chord(index) : nullptr;
            CString name;
            names.push_back(chord && chord->get_chord_name(&name) && name.get() ? shown_chord_name(name.get()) : "");
        }
        return names;
    }

    // Every note-on of the tracks after the melody's: "tick pitch" (a library score's band may
    // come on other tracks once arranged afresh, its channels taken in another order).
    static std::vector<std::string> band_notes()
    {
        std::vector<std::string> notes;
        for (short t = 2; t <= doc->tot_piste; t++)
            for (short i = 1; doc->piste[t] && i <= doc->piste[t]->tot; i++) {
                const MidiEvent& e = doc->piste[t]->event[i];
                if ((e.buf[0] & 0xF0) == 0x90 && e.buf[2] != 0)
                    notes.push_back(std::to_string(e.time) + " " + std::to_string(e.buf[1]));
            }
        std::sort(notes.begin(), notes.end());
        return notes;
    }
};

// "Transposer..." answered with a major second up.
short major_second_up(Document* d)
{
    type_major_second_up(d);
    return 1;
}

void transpose_first_two_measures()
{
    const auto saved = dialogue_transposition;
    dialogue_transposition = major_second_up;
    view->selectionner(1, 2, 1, 1);
    menu_handler(CMD_TRANSPOSER);
    dialogue_transposition = saved;
}

// Measure 2 (D7) of both staves copied over measure 3.
void measure_2_pasted_over_3()
{
    view->selectionner(2, 2, 1, 2);
    menu_handler(CMD_COPIER_MESURES);
    view->selectionner(3, 3, 1, 2);
    menu_handler(CMD_COLLER_MESURES);
}

// The contents of measure 2 of the first staff erased, its D7 with them.
void measure_2_erased()
{
    view->selectionner(2, 2, 1, 1);
    menu_handler(CMD_EFFACER_MESURES);
}

// The block of measure 2 (D7) taken with the eraser of the text tool, which tells the shell.
void block_of_measure_2_erased()
{
    erase_chord_block_as_the_text_tool(2);
}

// A key of two sharps from the first measure to the end, the music transposed, as the
// key-signature tool does it and then tells the shell.
void key_of_d_transposing()
{
    constexpr short kSharps = 2;
    CKeySig key;
    key.value = kSharps;
    key.clef = get_clef_start(1, 1);
    for (short i = 1; i <= kSharps; i++) key.add_accidental((short)(6 * i), tab_clef_diese[key.clef][i], 4);
    const short last = appliquer_armure(key, 1, 1, kKeyToTheEnd, false, true, nullptr);
    ASSERT_NE(chord_symbol_hooks.music_transposed, nullptr) << "wired";
    chord_symbol_hooks.music_transposed(1, last);
}

// C chosen with the chord-symbol tool at the start of measure 3.
void c_chosen_on_measure_3()
{
    constexpr short kMeasure = 3;
    CChord chord;
    char name[] = "C";
    ASSERT_EQ(chord.set_chord_name(name), 1);
    doc->sub_doc[1].chprog->set_chord(kMeasure, 0, &chord);
    CMeasure* M = mesure_maitre(doc, kMeasure, 1);
    CChordUse* use = new CChordUse;
    use->y = -14;
    use->x = chord_symbol_x(M, 0, 10);
    M->add(use);
    ASSERT_NE(chord_symbol_hooks.chords_changed, nullptr) << "wired";
    chord_symbol_hooks.chords_changed(kMeasure);
}

}  // namespace

TEST_F(EditorChordBlocks, TheBlocksTheProgressionAndTheBandFollowTheEditorsEdits)
{
    struct Row {
        const char* what;
        std::function<void()> edit;
        std::vector<std::string> blocks;  // after the edit
    };
    const Row rows[] = {
        {"measures 1-2 of the first staff a major second up",
         transpose_first_two_measures,
         {"A", "E 7", "G", "G", "G", "D7", "G", "G"}},
        {"a change to D major transposing the music",
         key_of_d_transposing,
         {"D", "A 7", "D", "D", "D", "A 7", "D", "D"}},
        {"C chosen on measure 3 with the chord-symbol tool",
         c_chosen_on_measure_3,
         {"G", "D7", "C", "G", "G", "D7", "G", "G"}},
        {"measure 2 copied over measure 3", measure_2_pasted_over_3, {"G", "D7", "D7", "G", "G", "D7", "G", "G"}},
        {"measure 2 of the first staff erased", measure_2_erased, {"G", "", "G", "G", "G", "D7", "G", "G"}},
        {"the block of measure 2 erased with the text tool",
         block_of_measure_2_erased,
         {"G", "", "G", "G", "G", "D7", "G", "G"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_NO_FATAL_FAILURE(open_in_editor());
        ASSERT_EQ(chord_blocks(), (std::vector<std::string>{"G", "D7", "G", "G", "G", "D7", "G", "G"}));
        ASSERT_EQ(progression(), chord_blocks());
        ASSERT_NO_FATAL_FAILURE(r.edit());
        EXPECT_EQ(chord_blocks(), r.blocks);
        EXPECT_EQ(progression(), in_force(r.blocks)) << "the chord symbols name what the blocks name";
        const std::vector<std::string> played = band_notes();
        ASSERT_EQ(arrange_document(doc, 1, 10000, nullptr, 10000), 1);
        EXPECT_EQ(band_notes(), played) << "the band plays what the blocks say";
    }
}

namespace {

// The start tick of column m of the score.
int32_t column_start(short m)
{
    int32_t t = 0;
    for (short k = 1; k < m; k++)
        if (CMeasure* M = mesure_maitre(doc, k, 1)) t += M->length;
    return t;
}

// The pitch classes the band's pitched tracks strike from tick `from` to tick `to` (excluded).
std::vector<int> band_pitch_classes(int32_t from, int32_t to)
{
    constexpr short kDrumTrack = 10;
    std::vector<int> classes;
    for (short t = 2; t <= doc->tot_piste; t++)
        for (short i = 1; t != kDrumTrack && doc->piste[t] && i <= doc->piste[t]->tot; i++) {
            const MidiEvent& e = doc->piste[t]->event[i];
            if ((e.buf[0] & 0xF0) == 0x90 && e.buf[2] != 0 && e.time >= from && e.time < to)
                classes.push_back(e.buf[1] % 12);
        }
    std::sort(classes.begin(), classes.end());
    classes.erase(std::unique(classes.begin(), classes.end()), classes.end());
    return classes;
}

}  // namespace

TEST_F(EditorChordBlocks, AChordChosenOnTheThirdBeatIsPlayedByTheBandFromThatBeat)
{
    constexpr short kMeasure = 2;  // D7 in "Au clair de la lune"
    constexpr short kThirdBeat = 960;
    struct Row {
        const char* what;
        DocumentShown shown;
        bool next_without_chord;
    };
    const Row rows[] = {
        {"in the score editor", DocumentShown::Editor, false},
        {"in the play-along view", DocumentShown::PlayAlong, false},
        {"in the score editor, measure 3 without a chord", DocumentShown::Editor, true},
        {"in the play-along view, measure 3 without a chord", DocumentShown::PlayAlong, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_NO_FATAL_FAILURE(open_lune(r.shown));
        if (r.next_without_chord) {
            // Measure 3 without a chord of its own: the chord of the third beat goes on there, and
            // measure 3 takes a label naming it.
            erase_chord_block_as_the_text_tool(kMeasure + 1);
            ASSERT_EQ(chord_blocks()[kMeasure], "");
        }
        ASSERT_TRUE(arranged_from_styles(doc));
        const int32_t start = column_start(kMeasure), third = start + kThirdBeat, end = column_start(kMeasure + 1);
        const std::vector<int> d7 = band_pitch_classes(start, end);
        ASSERT_FALSE(d7.empty());
        // C chosen with the chord-symbol tool over the third beat of measure 2.
        CChord chord;
        char name[] = "C";
        ASSERT_EQ(chord.set_chord_name(name), 1);
        doc->sub_doc[1].chprog->set_chord(kMeasure, kThirdBeat, &chord);
        CMeasure* M = mesure_maitre(doc, kMeasure, 1);
        CChordUse* use = new CChordUse;
        use->y = -14;
        use->offset = kThirdBeat;
        use->x = chord_symbol_x(M, kThirdBeat, 10);
        M->add(use);
        ASSERT_NE(chord_symbol_hooks.chords_changed, nullptr) << "wired";
        chord_symbol_hooks.chords_changed(kMeasure);

        const std::vector<int> first_half = band_pitch_classes(start, third);
        EXPECT_TRUE(std::includes(d7.begin(), d7.end(), first_half.begin(), first_half.end()))
            << "the first two beats keep D7";
        const std::vector<int> c_major = {0, 4, 7};
        const std::vector<int> second_half = band_pitch_classes(third, end);
        ASSERT_FALSE(second_half.empty()) << "the band plays on";
        EXPECT_TRUE(std::includes(c_major.begin(), c_major.end(), second_half.begin(), second_half.end()))
            << "from the third beat the band plays C";
        EXPECT_EQ(chord_blocks()[kMeasure - 1], "D7") << "the measure's label still names the chord it begins with";
        if (r.next_without_chord) {
            EXPECT_EQ(chord_blocks()[kMeasure], "C") << "the next measure's label names C";
        }
    }
}

// The band's style is chosen in measure 1 of "Au clair de la lune": measure 2 of the first
// staff pasted over it, or its contents erased, leave that choice there and the band plays on
// over the whole score, in the score editor as in the play-along view.
TEST_F(EditorChordBlocks, TheBandPlaysOnWhenTheMeasureChoosingItsStyleIsPastedOverOrErased)
{
    struct Row {
        const char* what;
        DocumentShown shown;
        int32_t command;
    };
    const Row rows[] = {
        {"measure 2 pasted over measure 1 in the score editor", DocumentShown::Editor, CMD_COLLER_MESURES},
        {"measure 2 pasted over measure 1 in the play-along view", DocumentShown::PlayAlong, CMD_COLLER_MESURES},
        {"measure 1 erased in the score editor", DocumentShown::Editor, CMD_EFFACER_MESURES},
        {"measure 1 erased in the play-along view", DocumentShown::PlayAlong, CMD_EFFACER_MESURES},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_NO_FATAL_FAILURE(open_lune(r.shown));
        ASSERT_TRUE(arranged_from_styles(doc));
        ASSERT_FALSE(band_pitch_classes(column_start(2), column_start(kMeasuresLooked + 1)).empty());
        if (r.command == CMD_COLLER_MESURES) {
            view->selectionner(2, 2, 1, 1);
            menu_handler(CMD_COPIER_MESURES);
        }
        view->selectionner(1, 1, 1, 1);
        menu_handler(r.command);
        EXPECT_TRUE(arranged_from_styles(doc)) << "measure 1 still chooses the style";
        EXPECT_FALSE(band_pitch_classes(column_start(2), column_start(kMeasuresLooked + 1)).empty())
            << "the band plays on";
    }
}

namespace {

// Every note-on of the band's tracks, those the staves played from their notation left aside
// (the play-along view fills a left hand's track from its notes as it plays): "tick pitch".
std::vector<std::string> notes_of_the_band()
{
    constexpr short kNotationStaff = 0x0001;  // `in_roll`: the staff plays its notation
    std::vector<std::string> notes;
    for (short t = 1; t <= doc->tot_piste && t <= doc->tot_ins; t++)
        for (short i = 1; !(doc->ins[t].in_roll & kNotationStaff) && doc->piste[t] && i <= doc->piste[t]->tot; i++) {
            const MidiEvent& e = doc->piste[t]->event[i];
            if ((e.buf[0] & 0xF0) == 0x90 && e.buf[2] != 0)
                notes.push_back(std::to_string(e.time) + " " + std::to_string(e.buf[1]));
        }
    std::sort(notes.begin(), notes.end());
    return notes;
}

// The band arranged afresh from the chord blocks through the whole score: by the play-along view
// when it shows the score (it pauses its player meanwhile), else on the document.
short arranged_afresh()
{
    constexpr short kWholeScore = 10000;
    if (Brindlecot* v = play_along_view()) return v->arrange(1, kWholeScore, kWholeScore);
    return arrange_document(doc, 1, kWholeScore, nullptr, kWholeScore);
}

}  // namespace

// A column chosen over every staff (a click above a system) takes the band's staves, which the
// pages leave out, along with the music: after "Transposer..." over measure 2, whose chord block
// was erased, the band plays the chord still shown in force there (G), as arranging afresh from
// the blocks plays, not that chord moved a tone up under a symbol that names it unmoved.
TEST_F(EditorChordBlocks, AColumnTransposedWithoutAChordBlockLeavesTheBandOnTheChordsShown)
{
    constexpr short kMeasure = 2;
    const DocumentShown views[] = {DocumentShown::Editor, DocumentShown::PlayAlong};
    for (const DocumentShown shown : views) {
        SCOPED_TRACE(shown == DocumentShown::Editor ? "in the score editor" : "in the play-along view");
        ASSERT_NO_FATAL_FAILURE(open_lune(shown));
        erase_chord_block_as_the_text_tool(kMeasure);
        const std::vector<std::string> blocks = chord_blocks();
        ASSERT_EQ(blocks, (std::vector<std::string>{"G", "", "G", "G", "G", "D7", "G", "G"}));
        const auto saved = dialogue_transposition;
        dialogue_transposition = major_second_up;
        view->selectionner(kMeasure, kMeasure, 1, doc->sys[1]->tot_por);
        menu_handler(CMD_TRANSPOSER);
        dialogue_transposition = saved;
        EXPECT_EQ(chord_blocks(), blocks);
        EXPECT_EQ(progression(), in_force(blocks)) << "the chord symbols name what the blocks name";
        const std::vector<std::string> played = notes_of_the_band();
        ASSERT_FALSE(played.empty());
        ASSERT_EQ(arranged_afresh(), 1);
        EXPECT_EQ(notes_of_the_band(), played) << "what the blocks say is what plays";
    }
}

// The selection tool's erasing (a press in erase mode, as Delete or Backspace over the score
// makes it) of measure 2 of the first staff takes its chord block (D7) as "Effacer les mesures"
// does: the chord symbols and the band then play the G before it, as arranging afresh from the
// blocks plays, not the D7 erased.
TEST_F(EditorChordBlocks, TheSelectionToolsErasingLeavesTheBandOnTheChordsShown)
{
    constexpr short kMeasure = 2;
    const DocumentShown views[] = {DocumentShown::Editor, DocumentShown::PlayAlong};
    for (const DocumentShown shown : views) {
        SCOPED_TRACE(shown == DocumentShown::Editor ? "in the score editor" : "in the play-along view");
        ASSERT_NO_FATAL_FAILURE(open_lune(shown));
        ASSERT_NE(view->up, nullptr);
        view->selectionner(kMeasure, kMeasure, 1, 1);
        pal->set_tool(tool::Selection, 0);
        pal->set_erase_tool(1);
        Event press;
        press.type = EvPress;
        press.flags = EvfLeft;
        press.x = press.y = 1;
        EXPECT_EQ(dispatch_editeur_selection(view, &press), 1);
        pal->set_erase_tool(0);
        const std::vector<std::string> blocks{"G", "", "G", "G", "G", "D7", "G", "G"};
        EXPECT_EQ(chord_blocks(), blocks);
        EXPECT_EQ(progression(), in_force(blocks)) << "the chord symbols name what the blocks name";
        const std::vector<std::string> played = notes_of_the_band();
        ASSERT_FALSE(played.empty());
        ASSERT_EQ(arranged_afresh(), 1);
        EXPECT_EQ(notes_of_the_band(), played) << "what the blocks say is what plays";
    }
}

// The editor's block commands over a selection: transposing with the interval dialog (and its
// cancel), transcribing staves with the hand split, regenerating tracks and clearing notation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/View.h"
#include "support/TestPaths.h"
#include "framework/CString.h"
#include "framework/CApplication.h"
#include "framework/CButton.h"
#include "framework/CDialog.h"
#include "framework/CResFile.h"
#include "framework/Dial_res.h"
#include "midi/BlockCommands.h"
#include "midi/MidiImport.h"
#include "midi/TrackTransfer.h"
#include "score/CChord.h"
#include "score/CChordProgression.h"
#include "TranscriptionFixture.h"
#include "TrackNotes.h"
#include "support/MajorSecondUp.h"

namespace {

using Lines = std::vector<std::string>;

View selection(short first_m, short last_m, short first_p, short last_p)
{
    View v;
    v.init_vue();
    v.sub_id = doc->cur_sub_doc;
    v.selectionner(first_m, last_m, first_p, last_p);
    return v;
}

// What the stand-in dialog does: types an interval and answers.
short typed_answer = 0;
short stub_dialog(Document* d)
{
    type_major_second_up(d);
    return typed_answer;
}

struct DialogStub {
    DialogStub(short answer)
    {
        typed_answer = answer;
        saved = dialogue_transposition;
        dialogue_transposition = stub_dialog;
    }
    ~DialogStub() { dialogue_transposition = saved; }
    short (*saved)(Document*);
};

TEST(BlockCommands, CancellingTheTranspositionDialogChangesNothingAndKeepsTheInterval)
{
    PlayedScore score(1, 1);
    CNote* n = score.note(1, 1, 20);
    score.d->valeur_intervalle = 5;
    score.d->type_intervalle = 5;
    score.d->sens_intervalle = 2;
    score.d->octave_intervalle = 1;
    View v = selection(1, 1, 1, 1);
    DialogStub stub(0);
    transposer_proc(&v, nullptr);
    EXPECT_EQ(n->y, 20);
    EXPECT_EQ(n->pitch, 67);
    EXPECT_EQ(score.d->valeur_intervalle, 5);
    EXPECT_EQ(score.d->type_intervalle, 5);
    EXPECT_EQ(score.d->sens_intervalle, 2);
    EXPECT_EQ(score.d->octave_intervalle, 1);
}

TEST(BlockCommands, TransposingTwoStavesMovesEachColumnsChordsOnce)
{
    PlayedScore score(2, 4);
    for (short m = 1; m <= 4; m++)
        for (short p = 1; p <= 2; p++) score.note(m, p, 20, 1);
    CChordProgression* prog = score.d->sub_doc[score.d->cur_sub_doc].chprog;
    for (short m = 1; m <= 4; m++) {
        CChord c;
        char name[] = "C";
        c.set_chord_name(name);
        prog->set_chord(m, 0, &c);
    }
    // The chord as transposed once by a major second.
    CChord* once = prog->get_chord(1)->duplicate();
    once->transpose(1, 2);
    short before = prog->get_chord(1)->tonic;
    ASSERT_NE(once->tonic, before);
    View v = selection(1, 4, 1, 2);
    DialogStub stub(1);
    transposer_proc(&v, nullptr);
    EXPECT_EQ(score.d->octave_intervalle, 0) << "back in its stored range";
    ASSERT_EQ(prog->total(), 4);
    for (short i = 1; i <= prog->total(); i++) EXPECT_EQ(prog->get_chord(i)->tonic, once->tonic) << "chord " << i;
    delete once;
    for (short m = 1; m <= 4; m++)
        for (short p = 1; p <= 2; p++) {
            CNote* n = score.measure(m, p)->get_note_item(1);
            EXPECT_EQ(n->y, 17);
            EXPECT_EQ(n->pitch, 69);
        }
    EXPECT_EQ(score.d->modif, 1);
    EXPECT_EQ(score.d->flag_maj & 0x17, 0x17);
}

TEST(BlockCommands, TranscribingWithTheUpperSplitCleansTheStaffAboveToo)
{
    // Staff 2 is played with both hands; its high notes go to staff 1.
    PlayedScore score(3, 2);
    score.d->split_sup = 1;
    score.d->split_freq_sup = 72;
    score.play(2, 0, 1920, 76);
    score.play(2, 1920, 3840, 60);
    score.play(1, 0, 960, 79);  // staff 1's own notes in the same columns
    char tempo[4] = {1, 0, 120, 0};
    score.d->piste[2] = inserer_dans_piste(0, 4, tempo, score.d->piste[2]);
    score.relate();
    View v = selection(1, 2, 2, 2);
    transcrire_proc(&v, nullptr);
    EXPECT_EQ(score.items(1, 1), (Lines{"N76 w 0+1920"}));
    EXPECT_EQ(score.items(2, 2), (Lines{"N60 w 0+1920"}));
    // The note events have left the tracks of the transcribed staves and of the staff above; the
    // tempo event stays.
    EXPECT_TRUE(notes_of(score.d).empty());
    EXPECT_EQ(score.d->piste[2]->tot, 1);
    EXPECT_EQ(score.d->modif, 1);
}

TEST(BlockCommands, TranscribingAStaffReadsItsNotationBackThroughItsTrack)
{
    PlayedScore score(1, 2);
    score.note(1, 1, 20, 2);
    score.note(1, 1, 17, 2);
    score.note(2, 1, 14, 1);
    View v = selection(1, 2, 1, 1);
    transcrire_proc(&v, nullptr);
    EXPECT_EQ(score.items(1, 1), (Lines{"N67 h 0+960", "N69 h 960+960"}));
    EXPECT_EQ(score.items(2, 1), (Lines{"N71 w 0+1920"}));
    EXPECT_EQ(score.d->piste[1]->tot, 0);
}

// Drums written by hand on the drums of a sixteen-instrument score, whose map holds their levels,
// are read back as they were written, and so is the band's drum part that the track already
// played.
TEST(BlockCommands, TranscribingTheDrumsOfABandKeepsTheirNotes)
{
    constexpr short kDrums = 10;
    PlayedScore score(16, 1);
    score.band_staves();
    score.note(1, kDrums, 20, 2);  // G4 (67)
    score.note(1, kDrums, 23, 2);  // F4 (65)
    score.play(kDrums, 0, 480, 36);
    score.relate();
    View v = selection(1, 1, kDrums, kDrums);
    transcrire_proc(&v, nullptr);
    std::vector<int> pitches;
    for (const std::string& item : score.items(1, kDrums))
        if (item[0] == 'N') pitches.push_back(std::stoi(item.substr(1)));
    std::sort(pitches.begin(), pitches.end());
    EXPECT_EQ(pitches, (std::vector<int>{36, 65, 67})) << ::testing::PrintToString(score.items(1, kDrums));
}

// The syllables of staff 1 by the notes that sing them, as "column:pitch@start text"; a
// syllable that no note of its measure sings shows as "column:? text".
Lines syllables_sung(PlayedScore& score, short columns)
{
    Lines out;
    for (short c = 1; c <= columns; c++) {
        CMeasure* m = score.measure(c, 1);
        for (short i = 1; m && i <= m->total(); i++) {
            CLyrics* l = m->get_lyrics_item(i);
            if (!l) continue;
            std::string singer = "?";
            for (short j = 1; j <= m->total(); j++)
                if (CNote* n = m->get_note_item(j); n && n->lid == l->lid)
                    singer = std::to_string(n->pitch) + "@" + std::to_string(n->start);
            out.push_back(std::to_string(c) + ":" + singer + " " + l->text[0].get());
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Transcribed again (a staff of an imported song, "Transcrire les pistes" with no block), the
// notes keep their words: each syllable stays under the note written again at its time, once
// (after "Régénérer les pistes" too, whose track sings them again), and is still drawn there.
TEST(BlockCommands, TranscribingWrittenNotesAgainKeepsTheirSyllablesUnderThem)
{
    const struct {
        const char* what;
        bool chord;  // the second note of measure 1 a chord of two
        bool regenerated;  // the track made again from the notation first
    } rows[] = {
        {"single notes", false, false},
        {"a chord sings once", true, false},
        {"the track made again", false, true},
        {"a chord of the track made again", true, true},
    };
    for (const auto& row : rows) {
        PlayedScore score(1, 2);
        score.lyric(1, 1, score.note(1, 1, 20, 2), "Au");  // G4 (67), half
        CNote* second = row.chord ? score.chord(1, 1, {17, 11}, 2)[0] : score.note(1, 1, 17, 2);  // A4 (69)
        score.lyric(1, 1, second, "clair");
        score.lyric(2, 1, score.note(2, 1, 14, 1), "de");  // B4 (71), whole
        const Lines before = syllables_sung(score, 2);
        ASSERT_EQ(before, (Lines{"1:67@0 Au", "1:69@960 clair", "2:71@0 de"})) << row.what;
        // The syllable table of a song read from a MIDI file, into which the track's syllables go.
        std::free(score.d->tab_lyric);
        score.d->tab_lyric = static_cast<char*>(std::calloc(LYRIC_TABLE_BYTES, 1));
        score.d->tot_lyric = 0;
        View v = selection(1, 2, 1, 1);
        if (row.regenerated) detranscrire_proc(&v, nullptr, 0);
        transcrire_proc(&v, nullptr);
        EXPECT_EQ(syllables_sung(score, 2), before) << row.what;
        for (short c = 1; c <= 2; c++) {
            CMeasure* m = score.measure(c, 1);
            for (short i = 1; i <= m->total(); i++) {
                CLyrics* l = m->get_lyrics_item(i);
                for (short j = 1; l && j <= m->total(); j++) {
                    CNote* n = m->get_note_item(j);
                    if (n && n->lid == l->lid) {
                        EXPECT_EQ(l->x, n->x) << row.what << ": " << l->text[0].get();
                    }
                }
            }
        }
    }
}

TEST(BlockCommands, RegeneratingTracksKeepsOrClearsTheNotation)
{
    for (short del = 0; del <= 1; del++) {
        PlayedScore score(1, 2);
        score.note(1, 1, 20, 2);
        score.lyric(1, 1, score.note(1, 1, 17, 2), "la");
        score.rest(2, 1, 1);
        score.triplet(2, 1, {14, 17, 20});  // beyond the measure: still notation to clear
        View v = selection(1, 2, 1, 1);
        detranscrire_proc(&v, nullptr, del);
        std::vector<TrackNote> notes = notes_of(score.d);
        ASSERT_EQ(notes.size(), 5u) << "del " << del;
        auto sounds = [&](int pitch, int32_t start) {
            for (const TrackNote& n : notes)
                if (std::get<2>(n) == pitch && std::get<3>(n) == start) return true;
            return false;
        };
        EXPECT_TRUE(sounds(67, 0));
        EXPECT_TRUE(sounds(69, 960));
        EXPECT_TRUE(sounds(71, 3840));
        if (del) {
            EXPECT_EQ(score.measure(1, 1)->total(), 0);
            EXPECT_EQ(score.measure(2, 1)->total(), 0);
        } else {
            EXPECT_EQ(score.items(1, 1).size(), 3u);
        }
    }
}

// The notes of staff 1 as "column:pitch@start+length", with "~>" for a note tied to the next.
Lines notes_written(PlayedScore& score, short columns)
{
    Lines out;
    for (short c = 1; c <= columns; c++) {
        CMeasure* m = score.measure(c, 1);
        for (short i = 1; m && i <= m->total(); i++)
            if (CNote* n = m->get_note_item(i))
                out.push_back(std::to_string(c) + ":" + std::to_string(n->pitch) + "@" + std::to_string(n->start) +
                              "+" + std::to_string(n->length) + ((n->flags & 0x05) == 0x05 ? "~>" : ""));
    }
    return out;
}

TEST(BlockCommands, TranscribingAPartLongerThanItsTrackHoldsKeepsEveryNote)
{
    struct Row {
        const char* what;
        short columns;  // of four quarter notes each
        bool tied;  // the last note of every other column tied to the first of the next
        bool regenerated;  // the track made again from the notation first
    };
    const Row rows[] = {
        {"notes past the track's room", 1050, false, false},
        {"ties over every other bar line", 1050, true, false},
        {"a track made again from the notation first", 525, false, true},
        {"ties, the track made again first", 1050, true, true},
    };
    for (const Row& r : rows) {
        PlayedScore score(1, r.columns);
        for (short c = 1; c <= r.columns; c++)
            for (short k = 0; k < 4; k++) {
                CNote* n = score.note(c, 1, (short)(14 + (3 * c + k) % 7));
                if (r.tied && c % 2 == 1 && c < r.columns && k == 3) n->flags |= 0x05;
                if (r.tied && c % 2 == 0 && k == 0) n->flags |= 0x0A;
            }
        const Lines before = notes_written(score, r.columns);
        if (r.regenerated) {
            View regenerate = selection(1, r.columns, 1, 1);
            detranscrire_proc(&regenerate, nullptr, 0);
        }
        View v = selection(1, r.columns, 1, 1);
        transcrire_proc(&v, nullptr);
        const Lines after = notes_written(score, r.columns);
        EXPECT_EQ(after.size(), before.size()) << r.what;
        EXPECT_TRUE(after == before) << r.what;
        EXPECT_TRUE(notes_of(score.d).empty()) << r.what << ": the transcribed notes have left the track";
    }
}

TEST(BlockCommands, ATranscriptionBatchEndsWhereTheTrackIsFullAndNoTieGoesOn)
{
    struct Row {
        const char* what;
        std::vector<ColumnTransfer> columns;  // from column 5 on
        short last;
        int room;
        short end;
    };
    const Row rows[] = {
        {"everything fits", {{8, false}, {8, false}, {8, false}}, 7, 100, 7},
        {"the third column no longer fits", {{8, false}, {8, false}, {8, false}}, 7, 20, 6},
        {"a tie into the column that no longer fits", {{8, false}, {8, true}, {8, false}}, 7, 20, 5},
        {"a tie out of the selection's last column", {{8, false}, {8, true}}, 6, 20, 6},
        {"columns the track plays already", {{0, false}, {0, false}, {8, false}}, 7, 0, 6},
        {"not even the first column fits", {{8, false}}, 7, 7, 4},
        {"a chain of ties longer than the room", {{8, true}, {8, true}, {8, false}}, 7, 20, 4},
    };
    for (const Row& r : rows) EXPECT_EQ(transcription_batch_end(r.columns, 5, r.last, r.room), r.end) << r.what;
}

TEST(BlockCommands, AColumnWhoseNotesTheTrackCannotHoldKeepsItsNotationAndTheUserIsTold)
{
    PlayedScore score(1, 2);
    score.note(1, 1, 20, 2);
    score.note(2, 1, 14, 1);
    char volume[3] = {(char)0xB0, 7, 100};
    while (score.d->piste[1]->tot < PISTE_MAX_EVENTS)
        score.d->piste[1] = inserer_dans_piste(0, 3, volume, score.d->piste[1]);
    const Lines before = notes_written(score, 2);
    const int warnings = application->shown.warnings;
    View v = selection(1, 2, 1, 1);
    transcrire_proc(&v, nullptr);
    EXPECT_EQ(notes_written(score, 2), before);
    EXPECT_EQ(score.d->piste[1]->tot, PISTE_MAX_EVENTS);
    EXPECT_EQ(application->shown.warnings, warnings + 1);
    EXPECT_NE(std::string(application->shown.last_warning.get()).find("mesures 1 \xE0 2"), std::string::npos);
}

TEST(BlockCommands, JustifyingOneStaffLeavesTheOthersWhereTheyAre)
{
    for (short together = 0; together <= 1; together++) {
        PlayedScore score(4, 1);
        for (short p = 1; p <= 4; p++)
            for (short k = 0; k < 4; k++) score.note(1, p, 20, 3)->x = (short)(20 + 2 * k);  // crowded
        std::vector<short> before;
        for (short p = 1; p <= 4; p++) before.push_back(score.measure(1, p)->get_note_item(2)->x);
        View v = together ? selection(1, 1, 2, 4) : selection(1, 1, 3, 3);
        justifier_proc(&v, nullptr);
        auto moved = [&](short p) { return score.measure(1, p)->get_note_item(2)->x != before[(size_t)p - 1]; };
        EXPECT_TRUE(moved(3)) << "together " << together;
        EXPECT_EQ(moved(2), together == 1);
        EXPECT_EQ(score.d->flag_maj & 0x17, 0x17);
    }
}

// The program's transposition dialog with "Vers le bas" pressed and OK: the dialog is a set of
// its own, as the command opens it, and the button runs the action a press runs.
short dialog_pressing_down(Document* d)
{
    std::string misc = std::string(build_data_dir()) + "/misc";
    Dial_res dialogs;
    short ok = 0, cancel = 0;
    void* table[7] = {
        &ok, &cancel, &d->valeur_intervalle, &d->type_intervalle, &d->sens_intervalle, &d->octave_intervalle, nullptr};
    if (!dialogs.ouvrir(misc.c_str(), "MUSIC.RES", 105, table, 0)) return 0;
    CDialog* dialog = dialogs.dial[1];
    CRadio* down = dialog->radio(7);
    if (!down || !down->execute_proc) return 0;
    down->set_value(1);
    down->execute_proc(down);
    EXPECT_EQ(dialog->radio(5)->get_value(), 0) << "\"Vers le haut\" is cleared";
    dialogs.update_var();
    dialogs.fermer(105);
    return 1;
}

TEST(BlockCommands, PressingDownInTheTranspositionDialogMovesTheNotesDown)
{
    PlayedScore score(1, 1);
    CNote* n = score.note(1, 1, 20);  // G
    score.d->valeur_intervalle = 2;  // a major second, up when the dialog opens
    score.d->type_intervalle = 4;
    score.d->sens_intervalle = 1;
    score.d->octave_intervalle = 0;
    View v = selection(1, 1, 1, 1);
    auto saved = dialogue_transposition;
    dialogue_transposition = dialog_pressing_down;
    transposer_proc(&v, nullptr);
    dialogue_transposition = saved;
    EXPECT_EQ(score.d->sens_intervalle, 2) << "the direction chosen is kept for the next time";
    EXPECT_EQ(n->pitch, 65) << "F, a major second below";
    EXPECT_EQ(n->y, 23);
}

TEST(BlockCommands, TheTranspositionDialogOpensWithItsBoundFields)
{
    // The program's resource file as the build compiles it.
    std::string misc = std::string(build_data_dir()) + "/misc";
    Dial_res dialogs;
    short ok = 0, cancel = 0, valeur = 3, type = 4, sens = 2, octave = 7;
    void* table[7] = {&ok, &cancel, &valeur, &type, &sens, &octave, nullptr};
    ASSERT_EQ(dialogs.ouvrir(misc.c_str(), "MUSIC.RES", 105, table, 0), 1);
    EXPECT_EQ(valeur, 3);
    EXPECT_EQ(octave, 7);
    EXPECT_EQ(dialogs.fermer(105), 1);
    CString s;
    EXPECT_EQ(gr_string(misc.c_str(), "MUSIC.RES", 66, 17, &s), 1);
    EXPECT_STREQ(s.get(), "Transcription");
    EXPECT_EQ(gr_string(misc.c_str(), "MUSIC.RES", 65, 30, &s), 1);
    EXPECT_STREQ(s.get(), "Justification des mesures en cours");
}

// A transposition of every staff moves the melody and leaves a drum staff as it was, whether the
// staff plays on the drum channel or through a drum map: its notes and its track's keys are
// drums (a kick a tone up would be a snare). Any other staff moves with the melody.
TEST(BlockCommands, TransposingEveryStaffLeavesTheDrumsAlone)
{
    struct Case {
        short canal, percu;
        short moved_by;  // semitones the staff's note and track key move
    };
    const Case cases[] = {
        {10, 0, 0},  // the drum channel
        {3, 1, 0},  // a drum map on another channel
        {3, 0, 2},  // a band instrument
    };
    for (const Case& c : cases) {
        PlayedScore score(2, 2);
        score.d->ins[2].canal = c.canal;
        score.d->ins[2].percu = c.percu;
        CNote* melody = score.note(1, 1, 20);  // G
        CNote* written = score.note(1, 2, 20);
        const short written_y = written->y, written_pitch = written->pitch;
        score.play(2, 0, 480, 36, 80, (short)(c.canal - 1));
        score.play(2, 1920, 2400, 38, 80, (short)(c.canal - 1));
        score.relate();
        View v = selection(1, 2, 1, 2);
        DialogStub stub(1);
        transposer_proc(&v, nullptr);
        EXPECT_EQ(melody->pitch, 69) << c.canal << " " << c.percu;
        EXPECT_EQ(written->pitch, written_pitch + c.moved_by) << c.canal << " " << c.percu;
        EXPECT_EQ(written->y, c.moved_by ? written_y - 3 : written_y) << c.canal << " " << c.percu;
        std::vector<int> keys;
        for (const TrackNote& n : notes_of(score.d))
            if (std::get<0>(n) == 2) keys.push_back(std::get<2>(n));
        EXPECT_EQ(keys, (std::vector<int>{36 + c.moved_by, 38 + c.moved_by})) << c.canal << " " << c.percu;
    }
}

// A band's staff holds no notation, only its track, which nothing plays again from notes: moved
// by degrees with the melody, its chord moves along the scale of the first staff's key (the band
// holds none of its own), as the melody's notes do, and not by the semitones of a major or perfect
// interval. A chromatic quality still moves it by its semitones.
TEST(BlockCommands, TransposingByDegreesMovesABandsTrackAlongTheMelodysScale)
{
    constexpr short kByDegrees = 1, kMajor = 4;
    struct Case {
        const char* what;
        short key;  // of staff 1: sharps > 0, flats < 0
        short type;
        std::vector<int> chord, moved;
    };
    const Case cases[] = {
        {"C major, a second by degrees: C E G to D F A", 0, kByDegrees, {48, 52, 55}, {50, 53, 57}},
        {"F major, a second by degrees: F A C to G B flat D", -1, kByDegrees, {53, 57, 60}, {55, 58, 62}},
        {"C major, a major second: C E G to D F sharp A", 0, kMajor, {48, 52, 55}, {50, 54, 57}},
    };
    for (const Case& c : cases) {
        PlayedScore score(2, 1);
        score.band_staves();
        if (c.key) score.key(1, 1, c.key);
        score.note(1, 1, 20);
        for (int pitch : c.chord) score.play(2, 0, 1920, (short)pitch, 80, 1);
        score.relate();
        View v = selection(1, 1, 1, 2);
        score.d->valeur_intervalle = 2;
        score.d->type_intervalle = c.type;
        score.d->sens_intervalle = 1;
        score.d->octave_intervalle = 0;
        auto saved = dialogue_transposition;
        dialogue_transposition = [](Document*) -> short { return 1; };
        transposer_proc(&v, nullptr);
        dialogue_transposition = saved;
        std::vector<int> keys;
        for (const TrackNote& n : notes_of(score.d))
            if (std::get<0>(n) == 2) keys.push_back(std::get<2>(n));
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(keys, c.moved) << c.what;
    }
}

}  // namespace

namespace {

// The pages of the play-along view leave out a band's staves (their tracks play as they stand),
// which may lie between the staves chosen or after them. "Transposer..." of a block of the music
// shown moves the band in neither place (it stayed in C after the staff below it, a tone off from
// the band's staff between); a block over every staff (a column) moves the band with the music,
// and a block of the band's staves alone moves them.
TEST(BlockCommands, TransposingTheMusicShownMovesTheBandsStavesBetweenAndAfterAlike)
{
    constexpr short kStaves = 4, kBandKey = 48;
    struct Row {
        const char* what;
        short first_p, last_p;
        std::vector<int> moved_by;  // semitones each staff's track key moves, staves 1 to 4
    };
    const Row rows[] = {
        {"the staves shown, a band staff between them and one after", 1, 3, {2, 0, 2, 0}},
        {"every staff", 1, kStaves, {2, 2, 2, 2}},
        {"the band's staff alone", 2, 2, {0, 2, 0, 0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        PlayedScore score(kStaves, 1);
        score.d->ins[2].in_roll = 0;
        score.d->ins[4].in_roll = 0;
        for (short p = 1; p <= kStaves; p++) score.play(p, 0, 480, (short)(kBandKey + p), 80, (short)(p - 1));
        score.relate();
        View v = selection(1, 1, r.first_p, r.last_p);
        DialogStub stub(1);
        transposer_proc(&v, nullptr);
        std::vector<int> moved;
        for (short p = 1; p <= kStaves; p++)
            for (const TrackNote& n : notes_of(score.d))
                if (std::get<0>(n) == p) moved.push_back(std::get<2>(n) - (kBandKey + p));
        EXPECT_EQ(moved, r.moved_by);
    }
}

}  // namespace

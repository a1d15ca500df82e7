// The editing menu's commands on a score editor: each acts on the editor's selection (or on the
// whole score when the command runs over blocks and nothing is selected), each change is one
// undo level of the extract that gives the score back, and a recorded take is transcribed as the
// end of a recording asks.
#include "midi/ScoreEditCommands.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/Editeur.h"
#include "framework/CUndoManager.h"
#include "framework/MessageBoxes.h"
#include "layout/ScoreUndo.h"
#include "layout/UndoRecording.h"
#include "midi/BlockCommands.h"
#include "midi/PlayRecordManager.h"
#include "TranscriptionFixture.h"
#include "TrackNotes.h"
#include "support/AnsweredBoxes.h"
#include "support/MajorSecondUp.h"

namespace {

using Lines = std::vector<std::string>;

short interval_dialog(Document* d)
{
    type_major_second_up(d);
    return 1;
}

struct Editor {
    Editor()
    {
        e.init_vue();
        e.typ = 1;
        e.sub_id = doc->cur_sub_doc;
    }
    Editeur e;
};

// Two staves of three columns: a G half note in column 1 of staff 1, an E quarter in column 3
// of staff 2.
struct TwoNotes : PlayedScore {
    TwoNotes() : PlayedScore(2, 3)
    {
        note(1, 1, 20, 2);
        note(3, 2, 26, 3);
    }
};

struct EditCase {
    const char* name;
    int32_t command;
    std::vector<short> selection;  // first column, last column, first staff, last staff; empty none
    short opid;  // the undo level opened; 0 none
    std::function<void(PlayedScore&, Editeur&)> check;
};

// Two staves of three columns: staff 1 holds a half note in column 1 and its track plays
// pitch 64 through column 2; staff 2 holds a quarter note in column 3.
TEST(ScoreEditCommands, EachCommandActsOnTheSelectionAsOneUndoLevel)
{
    UndoRecording recording;
    auto saved_dialog = dialogue_transposition;
    dialogue_transposition = interval_dialog;
    const EditCase cases[] = {
        {"copy then paste at the current measure",
         CMD_COPIER_MESURES,
         {1, 1, 1, 1},
         0,
         [](PlayedScore& s, Editeur& e) {
             (void)e;
             EXPECT_EQ(sm.w, 1);
             Editor ed;
             s.d->cur_mes = 3;
             commande_edition(&ed.e, CMD_COLLER_MESURES);
             // The block brings its clef along.
             EXPECT_EQ(s.items(3, 1), (Lines{"N67 h 0+960", "C1"}));
             EXPECT_EQ(s.d->sub_doc[1].undo->get(s.d->sub_doc[1].undo->level)->opid, 0x43);
         }},
        {"erase",
         CMD_EFFACER_MESURES,
         {1, 1, 1, 2},
         0x45,
         [](PlayedScore& s, Editeur& e) {
             EXPECT_TRUE(s.items(1, 1).empty());
             EXPECT_TRUE(e.selection_vide());
             // The track's note of column 2 stays.
             ASSERT_EQ(notes_of(s.d).size(), 1u);
             EXPECT_EQ(std::get<3>(notes_of(s.d)[0]), 1920);
         }},
        {"transpose the whole score when nothing is selected",
         CMD_TRANSPOSER,
         {},
         UNDO_OP_TRANSPOSER,
         [](PlayedScore& s, Editeur& e) {
             EXPECT_EQ(s.measure(1, 1)->get_note_item(1)->pitch, 69);
             EXPECT_EQ(s.measure(3, 2)->get_note_item(1)->pitch, 66);
             EXPECT_TRUE(e.selection_vide());
         }},
        {"transcribe the selected staff",
         CMD_TRANSCRIRE,
         {2, 2, 1, 1},
         UNDO_OP_TRANSCRIRE,
         [](PlayedScore& s, Editeur&) { EXPECT_EQ(s.items(2, 1), (Lines{"N64 w 0+1920"})); }},
        {"regenerate the tracks",
         CMD_REGENERER_PISTES,
         {1, 3, 1, 2},
         UNDO_OP_REGENERER,
         [](PlayedScore& s, Editeur& e) {
             (void)e;
             bool half = false;
             for (const TrackNote& n : notes_of(s.d)) half = half || (std::get<2>(n) == 67 && std::get<3>(n) == 0);
             EXPECT_TRUE(half);
         }},
        {"justify",
         CMD_JUSTIFIER,
         {1, 3, 1, 2},
         UNDO_OP_JUSTIFIER,
         [](PlayedScore& s, Editeur&) { EXPECT_EQ(s.d->flag_maj & 0x17, 0x17); }},
    };
    for (const EditCase& k : cases) {
        SCOPED_TRACE(k.name);
        PlayedScore s(2, 3);
        s.note(1, 1, 20, 2);  // G, a half note
        s.note(3, 2, 26, 3);  // E, a quarter
        s.play(1, 1920, 3840, 64);
        s.relate();
        CUndoManager* undo = s.d->sub_doc[1].undo;
        const short levels = undo->total();
        Editor ed;
        if (!k.selection.empty()) ed.e.selectionner(k.selection[0], k.selection[1], k.selection[2], k.selection[3]);
        EXPECT_EQ(commande_edition(&ed.e, k.command), 1);
        if (k.opid) {
            ASSERT_EQ(undo->total(), levels + 1);
            EXPECT_EQ(undo->get(undo->level)->opid, k.opid);
        }
        k.check(s, ed.e);
        if (k.opid) {
            ASSERT_EQ(annuler_niveau(undo), 1);
            EXPECT_EQ(s.items(1, 1), (Lines{"N67 h 0+960"}));
        }
    }
    dialogue_transposition = saved_dialog;
    EXPECT_EQ(commande_edition(nullptr, CMD_COPIER_MESURES), 1);
    EXPECT_EQ(commande_edition(nullptr, 109), 0);
}

// What the play-along's player would read: the tracks' notes and the measures' items.
std::string score_state(PlayedScore& s)
{
    std::string state;
    for (const TrackNote& n : notes_of(s.d))
        state += std::to_string(std::get<2>(n)) + "@" + std::to_string(std::get<3>(n)) + " ";
    for (short p = 1; p <= 2; p++)
        for (short c = 1; c <= 3; c++)
            for (const std::string& item : s.items(c, p)) state += item + ";";
    return state;
}

// The pauses of the other player of the tracks, and the score as it stood at the first pause
// and at the last resume.
struct PauseWatch {
    static PauseWatch* current;
    PlayedScore* score = nullptr;
    int depth = 0, pauses = 0;
    std::string at_pause, at_resume;
    explicit PauseWatch(PlayedScore& s) : score(&s), saved(track_player_hooks)
    {
        current = this;
        track_player_hooks.pause = [] {
            if (current->depth++ == 0 && current->pauses++ == 0) current->at_pause = score_state(*current->score);
        };
        track_player_hooks.resume = [] {
            if (--current->depth == 0) current->at_resume = score_state(*current->score);
        };
    }
    ~PauseWatch()
    {
        track_player_hooks = saved;
        current = nullptr;
    }
    TrackPlayerHooks saved;
};
PauseWatch* PauseWatch::current = nullptr;

// The play-along's player reads the measures and the tracks on its own thread: each command
// that changes them changes them while that player is paused, and not before or after (a paste
// once grew a track the player was reading, which it then read freed). The copy changes nothing
// and leaves the player alone.
TEST(ScoreEditCommands, EveryChangeIsMadeWithThePlayAlongPlayerPaused)
{
    UndoRecording recording;
    auto saved_dialog = dialogue_transposition;
    dialogue_transposition = interval_dialog;
    const struct {
        const char* name;
        int32_t command;
        bool changes;
    } cases[] = {
        {"copy", CMD_COPIER_MESURES, false},  {"paste", CMD_COLLER_MESURES, true},
        {"erase", CMD_EFFACER_MESURES, true}, {"transpose", CMD_TRANSPOSER, true},
        {"transcribe", CMD_TRANSCRIRE, true}, {"regenerate", CMD_REGENERER_PISTES, true},
        {"justify", CMD_JUSTIFIER, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TwoNotes s;
        s.play(1, 1920, 3840, 64);
        s.relate();
        Editor ed;
        ed.e.selectionner(1, 2, 1, 2);
        commande_edition(&ed.e, CMD_COPIER_MESURES);
        s.d->cur_mes = 2;
        ed.e.selectionner(2, 3, 1, 2);
        const std::string before = score_state(s);
        PauseWatch watch(s);
        EXPECT_EQ(commande_edition(&ed.e, c.command), 1);
        EXPECT_EQ(watch.depth, 0) << "every pause resumed";
        if (!c.changes) {
            EXPECT_EQ(watch.pauses, 0);
            continue;
        }
        ASSERT_GE(watch.pauses, 1);
        EXPECT_EQ(watch.at_pause, before) << "nothing changed before the pause";
        EXPECT_EQ(score_state(s), watch.at_resume) << "nothing changed after it";
        if (c.command != CMD_JUSTIFIER) {
            EXPECT_NE(watch.at_resume, before) << "the command changed the score";
        }
    }
    dialogue_transposition = saved_dialog;
}

// A block pasted where it does not land whole (its end past the last measure, or its rows past
// the last staff) is pasted only when the user, asked first, wants the rest: the measures left
// out are never dropped unseen. A block that lands whole is pasted without a question. The score
// has two staves of three columns; the block is copied from columns 1-2 (a half note, a quarter).
TEST(ScoreEditCommands, APasteThatWouldLeaveMeasuresOutIsAskedForFirst)
{
    UndoRecording recording;
    AnsweredBoxes boxes;
    std::vector<MessageBoxRequest>& asked = boxes.asked;
    short& answer = boxes.answer;
    const struct {
        const char* what;
        std::vector<short> copied;  // first column, last column, first staff, last staff
        short column, staff;  // where it is pasted
        short answer;
        bool asked;
        Lines column_3_staff_1, column_3_staff_2;  // afterwards
    } cases[] = {
        {"two columns on columns 2-3", {1, 2, 1, 1}, 2, 1, 0, false, {"N64 q 0+480"}, {"N64 q 0+480"}},
        {"two columns on the last, the rest refused", {1, 2, 1, 1}, 3, 1, 0, true, {"N67 h 0+960"}, {"N64 q 0+480"}},
        {"two columns on the last, the rest wanted",
         {1, 2, 1, 1},
         3,
         1,
         1,
         true,
         {"N67 h 0+960", "C1"},
         {"N64 q 0+480"}},
        {"two staves on the last staff, refused", {1, 1, 1, 2}, 3, 2, 0, true, {"N67 h 0+960"}, {"N64 q 0+480"}},
        {"two staves on the last staff, wanted", {1, 1, 1, 2}, 3, 2, 1, true, {"N67 h 0+960"}, {"N67 h 0+960", "C1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlayedScore s(2, 3);
        s.note(1, 1, 20, 2);  // G, a half note
        s.note(2, 1, 26, 3);  // E, a quarter
        s.note(3, 1, 20, 2);
        s.note(3, 2, 26, 3);
        s.relate();
        Editor ed;
        ed.e.selectionner(c.copied[0], c.copied[1], c.copied[2], c.copied[3]);
        ASSERT_EQ(commande_edition(&ed.e, CMD_COPIER_MESURES), 1);
        ed.e.selectionner(c.column, c.column, c.staff, c.staff);
        asked.clear();
        answer = c.answer;
        EXPECT_EQ(commande_edition(&ed.e, CMD_COLLER_MESURES), 1);
        ASSERT_EQ(asked.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_TRUE(asked[0].question);
            EXPECT_NE(asked[0].text.find("Le bloc d\xE9passe"), std::string::npos) << asked[0].text;
        }
        EXPECT_EQ(s.items(3, 1), c.column_3_staff_1);
        EXPECT_EQ(s.items(3, 2), c.column_3_staff_2);
    }
    set_message_box_responder({});
}

// Measures pasted on measures of a shorter metre, whose metre they take, are pasted only when
// the user, asked first, wants them all the same: a 4/4 measure pasted on a 3/4 one showed four
// beats in a measure of three, its last beat played over the next measure's first. Measures as
// long as those they land on, or shorter, are pasted without a question. One staff of four
// columns: 4/4 in columns 1-2, 3/4 from column 3; other notes in each.
TEST(ScoreEditCommands, MeasuresPastedOnAShorterMetreAreAskedForFirst)
{
    UndoRecording recording;
    AnsweredBoxes boxes;
    const struct {
        const char* what;
        short from, to;  // the column copied, the column pasted on
        short answer;
        bool asked, pasted;
    } cases[] = {
        {"4/4 on 4/4", 1, 2, 0, false, true},
        {"3/4 on 4/4", 3, 2, 0, false, true},
        {"4/4 on 3/4, wanted all the same", 1, 4, 1, true, true},
        {"4/4 on 3/4, refused", 1, 4, 0, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlayedScore s(1, 4);
        s.time(3, 1, 3, 4);
        s.note(1, 1, 20, 2);  // G, a half note
        s.note(1, 1, 26, 3);  // E, a quarter
        s.note(2, 1, 14, 2);  // B, a half note
        s.note(3, 1, 11, 2);  // C, a half note
        s.note(4, 1, 8, 2);  // D, a half note
        s.relate();
        // The notes of a column.
        const auto notes = [&s](short column) {
            Lines out;
            for (const std::string& line : s.items(column, 1))
                if (line[0] == 'N') out.push_back(line);
            return out;
        };
        Editor ed;
        ed.e.selectionner(c.from, c.from, 1, 1);
        ASSERT_EQ(commande_edition(&ed.e, CMD_COPIER_MESURES), 1);
        const Lines copied = notes(c.from), before = notes(c.to);
        ed.e.selectionner(c.to, c.to, 1, 1);
        boxes.asked.clear();
        boxes.answer = c.answer;
        EXPECT_EQ(commande_edition(&ed.e, CMD_COLLER_MESURES), 1);
        ASSERT_EQ(boxes.asked.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_TRUE(boxes.asked[0].question);
            EXPECT_NE(boxes.asked[0].text.find("4/4, celles o\xF9 elles vont \xE0 3/4"), std::string::npos)
                << boxes.asked[0].text;
        }
        EXPECT_EQ(notes(c.to), c.pasted ? copied : before);
    }
}

// "Régénérer les pistes" then "Transcrire les pistes": the tracks made from the notation hold
// its notes, and the transcription writes each note once, however often the two follow each
// other (each transcription once wrote the notation's notes into the track beside the same
// notes, and so doubled every note, until they stood off the page).
TEST(ScoreEditCommands, TranscribingTracksMadeFromTheNotationWritesEachNoteOnce)
{
    UndoRecording recording;
    TwoNotes s;
    s.relate();
    Editor ed;
    for (int round = 1; round <= 3; round++) {
        SCOPED_TRACE(round);
        commande_edition(&ed.e, CMD_REGENERER_PISTES);
        ASSERT_EQ(notes_of(s.d).size(), 2u) << "the tracks play the two notes";
        commande_edition(&ed.e, CMD_TRANSCRIRE);
        // The notes and the rests that complete their measures.
        EXPECT_EQ(s.items(1, 1), (Lines{"N67 h 0+960", "R h 960+960"}));
        EXPECT_EQ(s.items(3, 2), (Lines{"N64 q 0+480", "R q 480+480", "R h 960+960"}));
    }
}

// "Régénérer les pistes" again and again: the tracks play each note of the notation once, and
// keep a note the notation does not hold (each regeneration once added the notation's notes to
// the track again, every note one more time).
TEST(ScoreEditCommands, RegeneratingTheTracksAgainPlaysEachNoteOnce)
{
    UndoRecording recording;
    TwoNotes s;
    s.play(2, 960, 1440, 72);  // a recorded C that the notation does not show
    s.relate();
    Editor ed;
    for (int round = 1; round <= 3; round++) {
        SCOPED_TRACE(round);
        commande_edition(&ed.e, CMD_REGENERER_PISTES);
        EXPECT_EQ(notes_of(s.d).size(), 3u) << "the two notes of the notation and the recorded one";
    }
}

// The end of a recording transcribes the recorded columns (cut at the score's end), takes their
// note events out of the track, asks the views to lay out again, and one undo gives the take
// back as it was played.
TEST(ScoreEditCommands, ARecordedTakeIsTranscribedAndUndoneAsOne)
{
    UndoRecording recording;
    PlayedScore s(1, 2);
    s.d->auto_justi = 1;
    s.play(1, 0, 960, 60);
    s.play(1, 960, 1920, 62);
    s.play(1, 1920, 3840, 64);
    char tempo[4] = {1, 0, 100, 0};
    s.d->piste[1] = inserer_dans_piste(0, 4, tempo, s.d->piste[1]);
    s.relate();
    s.d->flag_maj = 0;
    CUndoManager* undo = s.d->sub_doc[1].undo;
    undo->new_level(0x58, 3);
    undo->add_obj((void**)&s.d->piste[1], 6, 0, 0);
    transcrire_enregistrement(1, 1, 9, undo);
    EXPECT_EQ(s.items(1, 1), (Lines{"N60 h 0+960", "N62 h 960+960"}));
    EXPECT_EQ(s.items(2, 1), (Lines{"N64 w 0+1920"}));
    EXPECT_TRUE(notes_of(s.d).empty());
    EXPECT_EQ(s.d->piste[1]->tot, 1);  // the tempo stays
    EXPECT_EQ(s.d->flag_maj & 0x11, 0x11);
    EXPECT_EQ(s.d->modif, 1);
    ASSERT_EQ(annuler_niveau(undo), 1);
    EXPECT_TRUE(s.items(1, 1).empty());
    EXPECT_EQ(notes_of(s.d).size(), 3u);
}

}  // namespace

namespace {

// Where "Coller les mesures" and "Ajouter ou effacer des mesures..." work: the step cursor while
// step entry is on, then the selection shown, then the measure the composition assistant frames,
// then a selection kept hidden, then the document's current measure; always within the score.
TEST(ScoreEditCommands, TheCommandsWorkAtTheMeasureTheUserIsOn)
{
    struct Case {
        const char* what;
        EditPlaceFacts facts;
        EditPlace expected;
    };
    // Facts in order: selection column and staff, selection shown, step entry, cursor column and
    // staff, framed column, document column, columns, staves.
    const Case cases[] = {
        {"nothing but the document's measure", {0, 0, false, false, 1, 1, 0, 3, 8, 2}, {3, 1}},
        {"the selection shown", {5, 2, true, false, 6, 1, 7, 3, 8, 2}, {5, 2}},
        {"a selection kept hidden", {5, 2, false, false, 6, 1, 0, 3, 8, 2}, {5, 2}},
        {"the step cursor while it is on", {0, 0, false, true, 6, 2, 7, 1, 8, 2}, {6, 2}},
        {"the step cursor before a selection hidden", {2, 1, false, true, 6, 2, 0, 1, 8, 2}, {6, 2}},
        {"a step cursor put away is left", {0, 0, false, false, 6, 2, 0, 1, 8, 2}, {1, 1}},
        {"the measure the assistant frames", {0, 0, false, false, 6, 2, 5, 1, 8, 2}, {5, 1}},
        {"the frame before a selection hidden", {2, 1, false, false, 6, 2, 5, 1, 8, 2}, {5, 1}},
        {"the selection shown before the frame", {2, 1, true, false, 6, 2, 5, 1, 8, 2}, {2, 1}},
        {"the step cursor before the frame", {0, 0, false, true, 6, 2, 5, 1, 8, 2}, {6, 2}},
        {"a frame past the last measure", {0, 0, false, false, 0, 0, 12, 1, 8, 2}, {8, 1}},
        {"a cursor on a staff gone", {0, 0, false, true, 4, 3, 0, 1, 8, 2}, {4, 2}},
        {"a document measure of 0", {0, 0, false, false, 0, 0, 0, 0, 8, 2}, {1, 1}},
    };
    for (const Case& c : cases) {
        const EditPlace p = edit_place(c.facts);
        EXPECT_EQ(p.column, c.expected.column) << c.what;
        EXPECT_EQ(p.staff, c.expected.staff) << c.what;
    }
}

}  // namespace

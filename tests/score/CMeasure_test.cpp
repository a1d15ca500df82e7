/*
 * These tests drive a CMeasure, the 1-based list of notes, rests, signs and symbols of one
 * measure, and compare its answers with hand-worked values. Many cases are tables of steps or
 * rows: a step changes the list, then the counts, typed getters or sorted order are read back, so
 * a stale count shows up right after the step that caused it. Items are created with new and
 * handed to the measure; a test deletes by hand only those it has taken out, replaced or had
 * refused. The later tests cover the geometry and bookkeeping built on the list: time to position,
 * shifting, tuplet masks and brackets, the growth of the room and the makeup counts. Two globals,
 * beep_count and pal, are shared with the code under test, so the tests that use them set them
 * first.
 */
#include "score/CMeasure.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "score/CSymbol.h"
#include "score/ScoreBuilder.h"
#include "score/ScoreItems.h"
#include "framework/UserInput.h"
#include "score/SymbolDefinitions.h"
#include "score/ToolsManager.h"

namespace {

// The caller owns the new note until it is added to a measure. The default length of 480 is the
// same as a rest_of(3), so notes and rests can be summed easily in the capacity tests.
CNote* note_at(short x, short voice = 1, short length = 480)
{
    CNote* n = new CNote;
    n->x = x;
    n->voice = voice;
    n->length = length;
    return n;
}

// The length is halved for each step of rythm: 1 gives 3840 >> 1 = 1920, 2 gives 960, 3 gives 480.
// Only the length is derived; x and voice are taken as given.
CRest* rest_of(short rythm, short x = 0, short voice = 1)
{
    CRest* r = new CRest;
    r->rythm = rythm;
    r->length = (short)(3840 >> rythm);
    r->x = x;
    r->voice = voice;
    return r;
}

TEST(CMeasure, ListOperations)
{
    CMeasure m;
    CClef* clef = new CClef;
    CNote* a = note_at(10);
    CNote* b = note_at(20);
    m.add(clef);
    m.add(a);
    // Inserting at 2 pushes the old second item up, so the list reads clef, b, a.
    m.insert(b, 2);
    EXPECT_EQ(m.total(), 3);
    EXPECT_EQ(m.get_item(2), b);
    EXPECT_EQ(m.get_item(3), a);
    m.insert(new CRest, 10);  // past the end: appended
    EXPECT_EQ(m.total(), 4);
    EXPECT_NE(m.get_rest_item(4), nullptr);
    m.remove(9);  // outside the list: nothing
    m.remove(0);
    EXPECT_EQ(m.total(), 4);
    m.remove(2);  // taken out, not deleted
    EXPECT_EQ(m.total(), 3);
    EXPECT_EQ(m.get_item(2), a);
    // The list holds three items here, so the store at 6 leaves positions 4 and 5 empty. Such gaps
    // count in total() and read as null.
    m.set_item(6, b);  // grows the list
    EXPECT_EQ(m.total(), 6);
    EXPECT_EQ(m.get_item(5), nullptr);
    // The gaps are taken out from the higher position down, so the first removal does not renumber
    // the second. The note b slides from 6 to 4.
    m.remove(5);
    m.remove(4);
    EXPECT_EQ(m.get_item(4), b);
    // Position 0 is not in the list: an insertion there goes to the front, a store is refused.
    CRest* front = new CRest;
    m.insert(front, 0);
    EXPECT_EQ(m.get_item(1), front);
    EXPECT_EQ(m.total(), 5);
    m.set_item(0, front);
    EXPECT_EQ(m.get_item(0), nullptr);
}

// The counts of clefs, key and time signatures against a count over the list, after each step
// of a sequence that adds, inserts, replaces, grows the list through a store and takes out.
TEST(CMeasure, CountsOfClefsAndSignaturesFollowTheList)
{
    // The independent count: it walks the list and reads the kind of every item, skipping empty
    // slots, which a store past the end can leave behind.
    auto recount = [](CMeasure& m, short kind) {
        short n = 0;
        for (short i = 1; i <= m.total(); i++)
            if (CDataObject* o = m.get_item(i); o && o->uid == kind) n++;
        return n;
    };
    CMeasure m;
    CClef* clef = new CClef;
    CKeySig* key = new CKeySig;
    CKeySig* courtesy = new CKeySig;
    courtesy->flags = 0x0001;  // counted whatever its flags
    CTimeSig* time = new CTimeSig;
    CNote* note = note_at(10);
    CClef* spare = new CClef;
    // The steps run in order on one measure, and each row gives the counts expected after its own
    // step. Positions in a row depend on all rows before it: after the two front insertions the
    // list is time, key, clef, note, which is why the store at 4 hits the note and the store at 1
    // hits the time.
    struct Step {
        const char* what;
        std::function<void()> act;
        short clefs, keys, times;
    } steps[] = {
        {"empty", [] {}, 0, 0, 0},
        {"add clef", [&] { m.add(clef); }, 1, 0, 0},
        {"add note", [&] { m.add(note); }, 1, 0, 0},
        {"insert key at the front", [&] { m.insert(key, 1); }, 1, 1, 0},
        {"insert time before the first", [&] { m.insert(time, 0); }, 1, 1, 1},
        {"insert courtesy key past the end", [&] { m.insert(courtesy, 40); }, 1, 2, 1},
        {"store a clef over the note", [&] { m.set_item(4, spare); }, 2, 2, 1},
        {"store the same clef again", [&] { m.set_item(4, spare); }, 2, 2, 1},
        {"store the note over the time", [&] { m.set_item(1, note); }, 2, 2, 0},
        {"store the time far past the end", [&] { m.set_item(9, time); }, 2, 2, 1},
        {"store at position 0", [&] { m.set_item(0, key); }, 2, 2, 1},
        {"take out a gap", [&] { m.remove(7); }, 2, 2, 1},
        {"take out outside the list",
         [&] {
             // Neither position is in the list, which has eight items by now. A count lowered
             // before the position was checked would show here.
             m.remove(20);
             m.remove(0);
         },
         2, 2, 1},
        {"take out the time", [&] { m.remove(m.total()); }, 2, 2, 0},
        {"take out the first key", [&] { m.remove(2); }, 2, 1, 0},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(m.count_of(KIND_CLEF), step.clefs) << step.what;
        EXPECT_EQ(m.count_of(KIND_KEYSIG), step.keys) << step.what;
        EXPECT_EQ(m.count_of(KIND_TIMESIG), step.times) << step.what;
        for (short kind : {KIND_CLEF, KIND_KEYSIG, KIND_TIMESIG})
            EXPECT_EQ(m.count_of(kind), recount(m, kind)) << step.what << " kind " << kind;
        // count_of answers for clefs, key and time signatures only. It gives 0 for notes even
        // while one is in the list; the count of notes comes from count_of_kind.
        EXPECT_EQ(m.count_of(CNote::KIND), 0) << step.what;
    }
    // Taken out, not deleted: the key and the time are no longer the measure's.
    delete key;
    delete time;

    // A full list refuses an addition and keeps its counts.
    CMeasure full;
    // Storing a null at the largest index fills the list in one call: every position exists, yet
    // no item has to be created.
    full.set_item(array_storage::largest_index, nullptr);
    ASSERT_EQ(full.total(), array_storage::largest_index);
    CClef* refused = new CClef;
    // Both calls are refused without taking the clef over, so it still belongs to the test, which
    // deletes it below.
    full.add(refused);
    full.insert(refused, 3);
    EXPECT_EQ(full.total(), array_storage::largest_index);
    EXPECT_EQ(full.count_of(KIND_CLEF), 0);
    delete refused;
}

// The counts of notes, rests, symbols and repeat signs, asked after each step of a sequence
// that adds, inserts, replaces and takes out, so that a count kept from the step before would
// show.
TEST(CMeasure, CountsOfNotesRestsSymbolsAndRepeatsFollowTheList)
{
    CMeasure m;
    CSymbol* symbol = new CSymbol;
    CSymbol* other = new CSymbol;
    CRepeat* repeat = new CRepeat;
    CNote* note = note_at(10);
    CRest* rest = new CRest;
    struct Step {
        const char* what;
        std::function<void()> act;
        short symbols, repeats, notes, rests;
    } steps[] = {
        {"empty", [] {}, 0, 0, 0, 0},
        {"add a note", [&] { m.add(note); }, 0, 0, 1, 0},
        {"add a symbol", [&] { m.add(symbol); }, 1, 0, 1, 0},
        {"insert a repeat at the front", [&] { m.insert(repeat, 1); }, 1, 1, 1, 0},
        {"store a symbol over the note", [&] { m.set_item(2, other); }, 2, 1, 0, 0},
        {"store a rest far past the end", [&] { m.set_item(6, rest); }, 2, 1, 0, 1},
        {"take out the rest", [&] { m.remove(6); }, 2, 1, 0, 0},
        {"swap two items by stores",
         [&] {
             // Between these two stores the same symbol stands at positions 1 and 2 and the repeat
             // is in none. The counts are asked only after both, so they must come out as before
             // the swap.
             m.set_item(1, other);
             m.set_item(2, repeat);
         },
         2, 1, 0, 0},
        {"store the note over a symbol", [&] { m.set_item(1, note); }, 1, 1, 1, 0},
        {"take out the repeat", [&] { m.remove(2); }, 1, 0, 1, 0},
        {"take out the symbol", [&] { m.remove(2); }, 0, 0, 1, 0},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(m.count_of_kind(KIND_SYMBOL), step.symbols) << step.what;
        EXPECT_EQ(m.count_of_kind(KIND_REPEAT), step.repeats) << step.what;
        EXPECT_EQ(m.count_of_kind(KIND_NOTE), step.notes) << step.what;
        EXPECT_EQ(m.count_of_kind(KIND_REST), step.rests) << step.what;
        EXPECT_EQ(m.count_of_kind(KIND_CLEF), 0) << step.what;
    }
    // These four have left the list by removal or by a store over them, which does not delete the
    // old item. The note was stored back at position 1 and stays with the measure.
    delete rest;
    delete symbol;
    delete other;
    delete repeat;
}

TEST(CMeasure, EachTypedGetterFindsOnlyItsKind)
{
    CMeasure m;
    // The order must match the getters below: item g + 1 is the one that getter g has to find.
    CDataObject* items[] = {new CSymbol,   new CNote,   new CTimeSig, new CBeams,  new CRest,
                            new CClef,     new CKeySig, new CNolet,   new CRepeat, new CLyrics,
                            new CTextBloc, new CLibUse, new CChordUse};
    for (CDataObject* o : items) m.add(o);
    using Getter = CDataObject* (*)(CMeasure&, short);
    // Captureless lambdas give the thirteen getters, each with its own return type, one common
    // signature so that a single loop can try them all.
    Getter getters[] = {
        [](CMeasure& x, short i) -> CDataObject* { return x.get_symbol_item(i); },
        [](CMeasure& x, short i) -> CDataObject* { return x.get_note_item(i); },
        [](CMeasure& x, short i) -> CDataObject* { return x.get_timesig_item(i); },
        [](CMeasure& x, short i) -> CDataObject* { return x.get_beams_item(i); },
        [](CMeasure& x, short i) -> CDataObject* { return x.get_rest_item(i); },
        [](CMeasure& x, short i) -> CDataObject* { return x.get_clef_item(i); },
        [](CMeasure& x, short i) -> CDataObject* { return x.get_keysig_item(i); },
        [](CMeasure& x, short i) -> CDataObject* { return x.get_nolet_item(i); },
        [](CMeasure& x, short i) -> CDataObject* { return x.get_repeat_item(i); },
        [](CMeasure& x, short i) -> CDataObject* { return x.get_lyrics_item(i); },
        [](CMeasure& x, short i) -> CDataObject* { return x.get_textbloc_item(i); },
        [](CMeasure& x, short i) -> CDataObject* { return x.get_libuse_item(i); },
        [](CMeasure& x, short i) -> CDataObject* { return x.get_chorduse_item(i); },
    };
    for (short g = 0; g < 13; g++) {
        // The range runs past both ends of the thirteen items, so -1, 0 and 14 check that a
        // position outside the list gives null, just as an item of another kind does.
        for (short i = -1; i <= 14; i++)
            EXPECT_EQ(getters[g](m, i), i == g + 1 ? items[g] : nullptr) << g << " at " << i;
    }
}

TEST(CMeasure, DuplicateCopiesValuesAndNoItems)
{
    CMeasure m;
    m.width = 200;
    m.length = 1440;
    m.id = 77;
    m.lines = 0x1F;
    m.start_time = 5;
    m.add(new CNote);
    // duplicate() returns a base pointer, hence the cast; the copy belongs to the caller.
    std::unique_ptr<CMeasure> copy(static_cast<CMeasure*>(m.duplicate()));
    EXPECT_EQ(copy->total(), 0);
    EXPECT_EQ(copy->width, 200);
    EXPECT_EQ(copy->length, 1440);
    EXPECT_EQ(copy->id, 77);
    EXPECT_EQ(copy->lines, 0x1F);
    // The start time is not carried over: the original has 5, the copy begins at 0.
    EXPECT_EQ(copy->start_time, 0);
}

// A measure passes when it is empty or holds a single rest of rythm 1. A shorter rest, a second
// rest or a note beside the rest makes it fail.
TEST(CMeasure, OneRestMeasure)
{
    struct Case {
        std::vector<short> rests;
        bool with_note;
        short expected;
    } cases[] = {
        {{}, false, 1}, {{1}, false, 1}, {{2}, false, 0}, {{1, 1}, false, 0}, {{1}, true, 0},
    };
    for (const Case& c : cases) {
        CMeasure m;
        for (short r : c.rests) m.add(rest_of(r));
        if (c.with_note) m.add(new CNote);
        EXPECT_EQ(m.one_pause_measure(), c.expected);
    }
}

TEST(CMeasure, FlagsGroupsAndLyricsIds)
{
    CMeasure m;
    m.flags = 0x43;
    // The first argument gives the bits to set, the second those to clear: 0x43 without 0x41 is
    // 0x02, and with 0x10 it becomes 0x12.
    m.change_mes_flags(0x10, 0x41);
    EXPECT_EQ(m.flags, 0x12);
    // The new lyrics id is one more than the highest lid found on notes and lyrics, so an empty
    // measure gives 1, notes with 2 and 5 give 6, and a lyrics item with 9 gives 10.
    EXPECT_EQ(m.nouvel_id_paroles(), 1);
    CNote* a = note_at(1);
    CNote* b = note_at(2);
    a->lid = 2;
    b->lid = 5;
    m.add(a);
    m.add(b);
    EXPECT_EQ(m.nouvel_id_paroles(), 6);
    CLyrics* l = new CLyrics;
    l->lid = 9;
    m.add(l);
    EXPECT_EQ(m.nouvel_id_paroles(), 10);
    CBeams* g1 = new CBeams;
    CBeams* g2 = new CBeams;
    g1->gid = 4;
    // Both groups carry the same gid on purpose: the lookup must return the first in list order.
    g2->gid = 4;
    m.add(g1);
    m.add(g2);
    EXPECT_EQ(m.get_groupe(4), g1);
    EXPECT_EQ(m.get_groupe(5), nullptr);
}

TEST(CMeasure, RecordedStartsFollowEditing)
{
    CMeasure m;
    CNote* recorded = note_at(0);
    recorded->start = 480;
    recorded->rec_start = 500;
    CNote* plain = note_at(0);
    plain->start = 960;
    m.add(recorded);
    m.add(plain);
    // Editing turns rec_start into a distance from start, 500 - 480 = 20, so that the recorded
    // time can follow the note when it is moved. A note whose rec_start was not set gets 32000
    // instead of a distance.
    m.start_edit();
    EXPECT_EQ(recorded->rec_start, 20);
    EXPECT_EQ(plain->rec_start, 32000);
    recorded->start = 960;
    // The distance is added back to the new start: 960 + 20 = 980. start_edit and stop_edit
    // therefore have to be called as a pair, or rec_start is left holding a distance.
    m.stop_edit();
    EXPECT_EQ(recorded->rec_start, 980);
}

TEST(CMeasure, VoiceCapacityCountsAChordOnce)
{
    CMeasure m;
    for (short i = 0; i < 3; i++) {
        CNote* n = note_at(20);
        // The shared cid makes the three notes one chord, which fills 480 of the voice and not
        // 1440.
        n->cid = 1;
        m.add(n);
    }
    // The counter is global, so it is cleared before the refusals are counted.
    beep_count = 0;
    // The chord's 480 plus 1440 is exactly 1920, which still fits; adding 1920 would make 2400.
    // The last argument asks for a beep on refusal, so the silent refusal leaves the counter at 0
    // and the next one raises it to 1.
    EXPECT_EQ(m.permettre_ajout_voix(1, 1440, 1), 1);
    EXPECT_EQ(m.permettre_ajout_voix(1, 1920, 0), 0);
    EXPECT_EQ(beep_count, 0);
    EXPECT_EQ(m.permettre_ajout_voix(1, 1920, 1), 0);
    EXPECT_EQ(beep_count, 1);
    EXPECT_EQ(m.permettre_ajout_voix(2, 1920, 1), 1);  // another voice is empty
    // This rest adds 960, bringing voice 1 to 1440. That leaves room for 480 exactly, and 481 is
    // one unit too many.
    m.add(rest_of(2, 50));
    EXPECT_EQ(m.permettre_ajout_voix(1, 480, 0), 1);
    EXPECT_EQ(m.permettre_ajout_voix(1, 481, 0), 0);
}

TEST(CMeasure, PositionFromTime)
{
    CMeasure empty;
    empty.front = 20;
    empty.width = 200;
    struct Case {
        int32_t time;
        // Without notes the time is spread evenly from the front to the width: 960 of 1920 gives
        // 20 + 180 / 2 = 110. Times before 0 or past the end are held to the two edges.
        short x;
    } cases[] = {{0, 20}, {960, 110}, {1920, 200}, {5000, 200}, {-5, 20}};
    for (const Case& c : cases) EXPECT_EQ(empty.position_from_time(c.time, 0), c.x) << c.time;

    CMeasure m;
    m.front = 20;
    m.width = 200;
    CNote* a = note_at(47);
    a->start = 480;
    CNote* b = note_at(97);
    b->start = 1440;
    m.add(a);
    m.add(b);
    // The position on a note is its x plus 3, so the notes at 47 and 97 act as 50 at time 480 and
    // 100 at time 1440. Other times are interpolated between neighbours: 1680 is halfway from 1440
    // to 1920, hence halfway from 100 to 200.
    EXPECT_EQ(m.position_from_time(480, 0), 50);  // on a note: its position
    EXPECT_EQ(m.position_from_time(960, 0), 75);  // halfway between the notes
    EXPECT_EQ(m.position_from_time(240, 0), 35);  // between the front and the first note
    EXPECT_EQ(m.position_from_time(1680, 0), 150);  // between the last note and the end
}

TEST(CMeasure, PositionFromTimeUsesTheWholeColumn)
{
    ScoreBuilder score(2, 2);
    score.note(1, 2, 14, 3);
    score.note(1, 2, 14, 3);  // start 480, on staff 2 only
    CMeasure* top = score.measure(1, 1);
    CNote* second = score.measure(1, 2)->get_note_item(2);
    // With 1 as second argument the measure of staff 1 takes the note of staff 2 in the same
    // column as a fixed point. With 0 it looks at its own items only, finds none at 480 and gives
    // another position.
    EXPECT_EQ(top->position_from_time(480, 1), second->x + 3);
    EXPECT_NE(top->position_from_time(480, 0), second->x + 3);
}

TEST(CMeasure, ShiftEntryMovesWhatHangsOnTheTime)
{
    CToolsManager tools;
    // The two definitions differ in pos_hor only: a symbol using the one with pos_hor 1 must keep
    // its place when the entry is shifted.
    Definition follows, stays;
    follows.id = 3001;
    stays.id = 3002;
    stays.pos_hor = 1;
    tools.add_definition(&follows);
    tools.add_definition(&stays);
    // shift_entry takes no palette argument; the symbol definitions are set up through this
    // global. It points to a local object, so it is set back to null at the end of the test.
    pal = &tools;

    CMeasure m;
    m.flags = 0x41;
    CNote* n = note_at(10);
    CRest* r = rest_of(3, 30);
    CClef* c = new CClef;
    CTimeSig* t = new CTimeSig;
    CNolet* tu = new CNolet;
    CTextBloc* tb = new CTextBloc;
    CKeySig* k = new CKeySig;
    k->add_accidental(5, 0, 4);
    k->add_accidental(11, 3, 4);
    CSymbol* free_symbol = new CSymbol;
    free_symbol->tool_id = 3001;
    free_symbol->set_local_param(1, 40);
    CSymbol* fixed_symbol = new CSymbol;
    fixed_symbol->tool_id = 3002;
    fixed_symbol->set_local_param(1, 40);
    CSymbol* attached = new CSymbol;
    attached->tool_id = 3001;
    // A symbol tied to a note is not shifted itself, even though its definition would allow it.
    attached->note_id = 1;
    attached->set_local_param(1, 40);
    CLyrics* ly = new CLyrics;
    CBeams* beams = new CBeams;
    for (CDataObject* o :
         std::initializer_list<CDataObject*>{n, r, c, t, tu, tb, k, free_symbol, fixed_symbol, attached, ly, beams})
        m.add(o);
    m.shift_entry(5);
    // The shift also clears bit 0x40 and leaves the others: 0x41 becomes 0x01.
    EXPECT_EQ(m.flags, 0x01);
    EXPECT_EQ(n->x, 15);
    EXPECT_EQ(r->x, 35);
    EXPECT_EQ(c->x, 5);
    EXPECT_EQ(t->x, 25);
    EXPECT_EQ(tu->x, 5);
    EXPECT_EQ(tb->x, 5);
    // A key signature keeps one x for each accidental, and all of them have to move together: 5
    // and 11 become 10 and 16.
    EXPECT_EQ(k->x.get(1), 10);
    EXPECT_EQ(k->x.get(2), 16);
    EXPECT_EQ(free_symbol->get_local_param(&follows, 1), 45);
    EXPECT_EQ(fixed_symbol->get_local_param(&stays, 1), 40);
    EXPECT_EQ(attached->get_local_param(&follows, 1), 40);
    EXPECT_EQ(ly->x, 0);
    pal = nullptr;
}

// Only the slots that held notes and rests, here 2, 3 and 5, are refilled in order of x. The clef
// and the key keep their list positions, whatever lies around them.
TEST(CMeasure, SortNotesAndRestsKeepsOtherItemsInPlace)
{
    CMeasure m;
    CClef* clef = new CClef;
    CNote* right = note_at(90);
    CRest* middle = rest_of(3, 50);
    CKeySig* key = new CKeySig;
    CNote* left = note_at(10);
    m.add(clef);
    m.add(right);
    m.add(middle);
    m.add(key);
    m.add(left);
    m.sort_notes_rests();
    EXPECT_EQ(m.get_item(1), clef);
    EXPECT_EQ(m.get_item(2), left);
    EXPECT_EQ(m.get_item(3), middle);
    EXPECT_EQ(m.get_item(4), key);
    EXPECT_EQ(m.get_item(5), right);
}

// A chord stands where its stem does: a head set across the stem (one of a second), right of a
// stem up or left of a stem down, may pass the next or the last chord's heads in a crowded
// measure, and the chord's notes still follow one another in their chord's place.
TEST(CMeasure, SortKeepsEachChordTogetherAtItsStem)
{
    struct Head {
        short x, cid, dir;
    };
    struct Row {
        const char* what;
        std::vector<Head> heads;  // in the order added
        std::vector<short> sorted;  // the added heads' indices in sorted order
    };
    // In the first row plain x order would be 91, 96, 97, 101, 102 and would mix chords 9 and 23;
    // by the leftmost head of a stem up, the chords stand at 91, 96 and 101. In the second row the
    // heads 96 and 88 of chord 9 count at 96, between 90 and 100, and keep the order they were
    // added in. Notes with cid 0 are not gathered into a chord.
    const std::vector<Row> rows = {
        {"stems up, the second's upper head right of the next chord",
         {{91, 9, 0}, {97, 9, 0}, {96, 23, 0}, {102, 23, 0}, {101, 10, 0}},
         {0, 1, 2, 3, 4}},
        {"stems down, the second's lower head left of the last chord",
         {{90, 8, 1}, {96, 9, 1}, {88, 9, 1}, {100, 10, 1}},
         {0, 1, 2, 3}},
        {"chords come in any order", {{50, 2, 0}, {56, 2, 0}, {20, 1, 0}, {26, 1, 0}}, {2, 3, 0, 1}},
        {"single notes by their place", {{30, 0, 0}, {10, 0, 1}, {20, 0, 0}}, {1, 2, 0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CMeasure m;
        // The sort rearranges the measure, so the notes are also kept here in the order added,
        // which the expected indices refer to.
        std::vector<CNote*> notes;
        for (const Head& h : r.heads) {
            CNote* n = note_at(h.x);
            n->cid = h.cid;
            n->dir = h.dir;
            notes.push_back(n);
            m.add(n);
        }
        m.sort_notes_rests();
        ASSERT_EQ(m.total(), (short)r.sorted.size());
        for (size_t k = 0; k < r.sorted.size(); k++)
            EXPECT_EQ(m.get_item((short)(k + 1)), notes[r.sorted[k]]) << "item " << k + 1;
    }
}

TEST(CMeasure, SortStopsAfterOneHundredNotes)
{
    CMeasure m;
    // The x values fall from 1000 to 900, the worst order for the sort. The first hundred, 1000
    // down to 901, are turned round among themselves, and the note at 900 stays last although it
    // is leftmost.
    for (short i = 0; i < 101; i++) m.add(note_at((short)(1000 - i)));
    m.sort_notes_rests();
    EXPECT_EQ(m.get_note_item(1)->x, 901);
    EXPECT_EQ(m.get_note_item(100)->x, 1000);
    EXPECT_EQ(m.get_note_item(101)->x, 900);  // the 101st stays where it was
}

TEST(CMeasure, SortSymbolsByTheirNotes)
{
    CMeasure m;
    CNote* n = note_at(80);
    n->sid = 4;
    CSymbol* on_note = new CSymbol;
    on_note->note_id = 4;
    CSymbol* free_symbol = new CSymbol;
    free_symbol->set_local_param(1, 30);
    CSymbol* lost = new CSymbol;  // its note is not in the measure: its own x counts
    lost->note_id = 9;
    lost->set_local_param(1, 50);
    m.add(on_note);
    m.add(n);
    m.add(free_symbol);
    m.add(lost);
    // The keys are 80 for the symbol on the note, 30 for the free one and 50 for the lost one. The
    // note keeps slot 2, and the symbols fill slots 1, 3 and 4 in that order.
    m.sort_symbols();
    EXPECT_EQ(m.get_item(1), free_symbol);
    EXPECT_EQ(m.get_item(2), n);
    EXPECT_EQ(m.get_item(3), lost);
    EXPECT_EQ(m.get_item(4), on_note);
}

TEST(CMeasure, TupletBits)
{
    CMeasure m;
    EXPECT_EQ(m.next_nolet_mask(), 1);
    // Each tuplet owns one bit of a 16-bit mask, so a measure can tell sixteen tuplets apart. With
    // all bits taken the next mask is 0, which a caller has to treat as no bit left.
    for (short k = 0; k < 16; k++) {
        CNolet* t = new CNolet;
        t->mask = (short)(1 << k);
        m.add(t);
    }
    EXPECT_EQ(m.next_nolet_mask(), 0);
    // The third tuplet owned 1 << 2 = 4. Once its mask is 0 the bit is free again, even though the
    // tuplet is still in the list.
    m.get_nolet_item(3)->mask = 0;
    EXPECT_EQ(m.next_nolet_mask(), 4);

    CNote* n = note_at(10);
    CRest* r = rest_of(3, 20);
    n->nmask = 0x5;
    r->nmask = 0x4;
    m.add(n);
    m.add(r);
    // Only the given bit is cleared, so a note under two tuplets keeps its mark for the other: 0x5
    // becomes 0x1.
    m.remove_nolet_mask(0x4);
    EXPECT_EQ(n->nmask, 0x1);
    EXPECT_EQ(r->nmask, 0);
}

TEST(CMeasure, TupletVoicesAndMarks)
{
    CMeasure m;
    CNolet* t = new CNolet;
    t->x = 20;
    t->y = 30;
    t->dx1 = 40;
    t->mask = 2;
    m.add(t);
    CNote* a = note_at(20, 2);
    a->y = 26;
    CNote* b = note_at(40, 2);
    CNote* other_voice = note_at(50, 1);
    CNote* outside = note_at(100, 2);
    m.add(a);
    m.add(b);
    m.add(other_voice);
    m.add(outside);
    // The bracket spans x 20 to 60. Notes a and b lie inside it in voice 2 and get its mask; the
    // note at 50 is in another voice, and the one at 100 is past the end.
    m.analyse_nolet_mask(t, 0);  // the voice of the note nearest the bracket's start: 2
    EXPECT_EQ(a->nmask, 2);
    EXPECT_EQ(b->nmask, 2);
    EXPECT_EQ(other_voice->nmask, 0);
    EXPECT_EQ(outside->nmask, 0);
    EXPECT_EQ(m.find_nolet_voice(t), 2);

    // An item without voice under the tuplet joins its voice when its duration fits.
    CNote* newcomer = note_at(45, 0);
    newcomer->rythm = 4;
    m.add(newcomer);
    // This works the other way round from analyse_nolet_mask: it starts from one item and looks
    // for a tuplet over it. The newcomer at 45 lies within 20 to 60, so it takes the voice as well
    // as the mask.
    m.analyse_nolet_item(newcomer);
    EXPECT_EQ(newcomer->voice, 2);
    EXPECT_EQ(newcomer->nmask, 2);
}

TEST(CMeasure, TupletBracketFromItsNotes)
{
    CMeasure m;
    m.width = 150;
    CNolet* t = new CNolet;
    t->mask = 1;
    t->dir = 2;  // over the notes
    m.add(t);
    CNote* left = note_at(30);
    left->y = 20;
    left->height = 21;
    left->nmask = 1;
    CNote* right = note_at(70);
    right->y = 14;
    right->height = 21;
    right->nmask = 1;
    m.add(left);
    m.add(right);
    // The bracket starts 2 right of the first marked note, 30 + 2, and its length is the distance
    // between the notes plus 4, 70 - 30 + 4 = 44, with dx2 at half of that. Over the notes it
    // clears the stem tops, so y and dy1 take in the height of 21.
    m.adjust_nolet(t, 1);
    EXPECT_EQ(t->x, 32);
    EXPECT_EQ(t->dx1, 44);
    EXPECT_EQ(t->dx2, 22);
    EXPECT_EQ(t->y, 20 - 10 - 21);
    EXPECT_EQ(t->dy1, 14 - 21 - 20 + 21);

    t->dir = 1;  // under the notes, stems up
    // Under the notes the stem heights play no part: y is 20 + 10, and dy1 is the difference of
    // the note positions, 14 - 20 = -6.
    m.adjust_nolet(t, 1);
    EXPECT_EQ(t->y, 30);
    EXPECT_EQ(t->dy1, -6);

    CNolet empty;
    empty.mask = 4;
    empty.y = 7;
    // No note carries mask 4, so there is nothing to measure: y stays as it was, but x and dx1 are
    // still written, from the measure's width of 150 and from 0. A caller cannot rely on an
    // unmarked tuplet keeping its x.
    m.adjust_nolet(&empty, 1);
    EXPECT_EQ(empty.x, 152);
    EXPECT_EQ(empty.dx1, 4 - 150);
    EXPECT_EQ(empty.y, 7);
}

}  // namespace

// An owner may delete an item before it takes it out of the list or stores another over it:
// the counts never read it again.
TEST(CMeasure, AnItemDeletedBeforeItIsTakenOutIsNeverRead)
{
    CMeasure m;
    m.add(new CClef);
    m.add(new CKeySig);
    // Asking for a count first makes sure the counts exist before the items are deleted.
    EXPECT_EQ(m.count_of(KIND_KEYSIG), 1);
    delete m.get_item(2);
    // The pointer in the slot is dangling by now, so remove may drop it but must not read its kind
    // through it. The same holds for the store over the deleted clef below.
    m.remove(2);
    delete m.get_item(1);
    m.set_item(1, new CTimeSig);
    EXPECT_EQ(m.count_of(KIND_CLEF), 0);
    EXPECT_EQ(m.count_of(KIND_KEYSIG), 0);
    EXPECT_EQ(m.count_of(KIND_TIMESIG), 1);
}

// The item list's room doubles when full, so that adding items one at a time copies the list a
// few times only, and never past the largest index.
TEST(CMeasure, TheItemRoomDoublesWhenTheListIsFull)
{
    struct Row {
        short count, room, expected;
    };
    // The smallest room is 4, and a list with a free place keeps its room. Doubling 16384 would
    // give 32768, which does not fit a short, so it stops at 32767; a full list of that size gets
    // no more.
    const Row rows[] = {
        {0, 0, 4},
        {0, 4, 4},
        {3, 4, 4},
        {4, 4, 8},
        {8, 8, 16},
        {5, 16, 16},
        {2, 2, 4},
        {16383, 16383, 32766},
        {16384, 16384, 32767},
        {32767, 32767, 32767},
    };
    for (const Row& row : rows)
        EXPECT_EQ(room_for_one_more_item(row.count, row.room), row.expected) << row.count << " in " << row.room;

    // Added one at a time, 100 items cost a handful of copies and every one stays.
    CMeasure m;
    std::vector<CRest*> rests;
    short grew = 0;
    for (int i = 0; i < 100; i++) {
        const short before = m.item_capacity();
        rests.push_back(new CRest);
        m.add(rests.back());
        if (m.item_capacity() != before) grew++;
    }
    // Starting from no room, 100 items need 4, 8, 16, 32, 64 and 128 places: six growths at most.
    EXPECT_LE(grew, 6);
    ASSERT_EQ(m.total(), 100);
    for (short i = 1; i <= 100; i++) EXPECT_EQ(m.get_item(i), rests[(size_t)i - 1]);
    CRest* first = new CRest;
    m.insert(first, 1);
    EXPECT_EQ(m.get_item(1), first);
    EXPECT_EQ(m.get_item(101), rests.back());
}

TEST(MeasureMakeup, RestsAloneOnlyWhenEveryItemIsARest)
{
    struct Case {
        MeasureMakeup makeup;
        bool alone;
    } cases[] = {
        {{0, 0}, false},  // an empty list has no rest to move
        {{1, 1}, true},  {{2, 2}, true}, {{2, 1}, false},  // a rest beside a clef, a note or a symbol
        {{1, 0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rests_alone(c.makeup), c.alone) << c.makeup.items << " items, " << c.makeup.rests << " rests";
}

TEST(MeasureMakeup, FollowsTheList)
{
    CMeasure m;
    // The makeup is fetched anew on each call, so the lambda sees every change made to the list in
    // between.
    auto alone = [&] { return rests_alone(m.makeup()); };
    EXPECT_FALSE(alone());
    m.add(new CRest);
    EXPECT_TRUE(alone());
    m.add(new CClef);
    EXPECT_EQ(m.makeup().items, 2);
    EXPECT_EQ(m.makeup().rests, 1);
    EXPECT_FALSE(alone());
    CDataObject* clef = m.get_item(2);
    m.remove(2);
    delete clef;
    EXPECT_TRUE(alone());
    m.add(new CRest);
    EXPECT_TRUE(alone());
    m.add(new CNote);
    EXPECT_FALSE(alone());
}

// A measure's counts tell a list of rests and signs alone (the measures of a staff that waits)
// without its items being read; a list with anything else, or with an empty slot, is not one.
TEST(MeasureMakeup, RestsAndSignsAloneAsTheCountsTell)
{
    struct Case {
        const char* what;
        // A plain function pointer fills a fresh measure for each row, so no row depends on the
        // one before.
        void (*fill)(CMeasure&);
        bool alone;
    } cases[] = {
        {"an empty list", [](CMeasure&) {}, true},
        {"a rest", [](CMeasure& m) { m.add(new CRest); }, true},
        {"a clef, a key, a time and a rest",
         [](CMeasure& m) {
             m.add(new CClef);
             m.add(new CKeySig);
             m.add(new CTimeSig);
             m.add(new CRest);
         },
         true},
        {"a rest and a note",
         [](CMeasure& m) {
             m.add(new CRest);
             m.add(new CNote);
         },
         false},
        {"a clef and a beam",
         [](CMeasure& m) {
             m.add(new CClef);
             m.add(new CBeams);
         },
         false},
        {"a rest and a text block",
         [](CMeasure& m) {
             m.add(new CRest);
             m.add(new CTextBloc);
         },
         false},
        {"a rest after an empty slot", [](CMeasure& m) { m.set_item(2, new CRest); }, false},
        {"a note taken out of a rest's list",
         [](CMeasure& m) {
             m.add(new CRest);
             m.add(new CNote);
             CDataObject* note = m.get_item(2);
             // Once the note is out, its count has to drop as well, or the remaining rest would
             // still be refused.
             m.remove(2);
             delete note;
         },
         true},
    };
    for (const Case& c : cases) {
        CMeasure m;
        c.fill(m);
        EXPECT_EQ(m.rests_and_signs_alone(), c.alone) << c.what;
    }
}

// The key-signature tool: the rewrite of one measure's written accidentals, the interval between
// two keys, the dialog's decisions, the change of key over columns and staves with its undo
// level, and a change of key over every library melody that leaves every sounding pitch alone
// (or moves every one by the interval when the music is transposed).
#include "ToolBench.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <tuple>

#include "../score/DocumentFileSupport.h"
#include "layout/Justification.h"
#include "layout/MidiConversion.h"
#include "layout/UtilitairesPartition.h"
#include "score/CKeySig.h"
#include "score/Signatures.h"
#include "tools/KeySignatureDialog.h"
#include "tools/ScoreDispatchChordUse.h"
#include "tools/ScoreDispatchKeySignatures.h"
#include "../midi/MidoReader.h"
#include "midi/MidiExport.h"
#include "midi/Transposition.h"
#include "score/ScoreBuilder.h"
#include "support/TrackEvent.h"

namespace {

// A key of value v (sharps > 0) for the treble clef, as the dialog builds it.
void set_key(CKeySig* k, short v, short mode = 1)
{
    k->value = v, k->mode = mode, k->type = 1, k->clef = 1;
    k->x.clear(), k->y.clear(), k->alt.clear();
    KeyAccidental acc[7];
    const short n = alterations_standard((short)-v, 1, acc);
    for (short i = 0; i < n; i++) k->add_accidental(acc[i].x, acc[i].y, acc[i].alt);
}
CKeySig* make_key(short v, short mode = 1)
{
    CKeySig* k = new CKeySig;
    set_key(k, v, mode);
    return k;
}

// ---- One measure's rewrite ----

TEST(KeyRewrite, WrittenAccidentalsKeepEveryPitchUnderTheNewKey)
{
    // y: 0 the top line (F), 12 the middle line (B), 21 the F an octave below the top line.
    struct Note {
        short x, y, alt;
    };
    struct Case {
        const char* what;
        short old_value, new_value;
        std::vector<Note> notes;
        std::vector<short> alts;  // after, in x order
    } cases[] = {
        {"F under C, the new key sharpens it: a natural", 0, 1, {{30, 0, 0}}, {3}},
        {"F under G, the new key has none: a sharp", 1, 0, {{30, 0, 0}}, {4}},
        {"a natural under G where C has none: nothing", 1, 0, {{30, 0, 3}}, {0}},
        {"the key's sharp an octave down", 0, 1, {{30, 21, 0}}, {3}},
        {"the second F follows the first's natural", 0, 1, {{30, 0, 0}, {50, 0, 0}}, {3, 0}},
        {"a written sharp lasts: both F sharp, both plain", 0, 1, {{30, 0, 4}, {50, 0, 0}}, {0, 0}},
        {"the octave below is another step", 0, 1, {{30, 0, 4}, {50, 21, 0}}, {0, 3}},
        {"B flat under F to C: a flat", -1, 0, {{30, 12, 0}}, {2}},
        {"B under F written natural, to C: nothing", -1, 0, {{30, 12, 3}}, {0}},
        {"notes taken in x order, not item order", 0, 1, {{50, 0, 0}, {30, 0, 4}}, {0, 0}},
        {"a double sharp stays a double sharp", 1, 2, {{30, 0, 5}}, {5}},
        {"far off the staff: read as natural, nothing past the table", 0, 1, {{30, 600, 0}, {40, -600, 2}}, {0, 2}},
    };
    for (const Case& c : cases) {
        CMeasure m;
        for (const Note& n : c.notes) {
            CNote* note = new CNote;
            note->x = n.x, note->y = n.y, note->alt = n.alt;
            m.add(note);
        }
        std::unique_ptr<CKeySig> before(make_key(c.old_value)), after(make_key(c.new_value));
        short tab_old[TABA_SIZE] = {}, tab_new[TABA_SIZE] = {};
        armure_to_taba(before.get(), tab_old);
        armure_to_taba(after.get(), tab_new);
        ClefAt clefs[kMaxClefsInMeasure];
        const short n = clefs_of_measure(&m, 1, clefs);
        reecrire_alterations(&m, tab_old, 1, tab_new, 1, clefs, n);
        std::vector<short> alts;
        for (short i = 1; i <= m.total(); i++) alts.push_back(m.get_note_item(i)->alt);
        EXPECT_EQ(alts, c.alts) << c.what;
    }
}

// ---- The interval between two keys ----

TEST(KeyInterval, KeyPairsGiveTheirIntervals)
{
    struct Case {
        const char* what;
        short v_old, m_old, v_new, m_new;
        bool transposes;
        IntervalSettings s;  // number, quality, direction, times
    } cases[] = {
        {"C to D: a major second up", 0, 1, 2, 1, true, {2, 5, 1, 1}},
        {"A minor to A major: nothing", 0, 3, 3, 1, false, {}},
        {"A major to A minor: nothing", 3, 1, 0, 3, false, {}},
        {"C to F: a perfect fourth up", 0, 1, -1, 1, true, {4, 4, 1, 1}},
        {"C to G: a perfect fourth down", 0, 1, 1, 1, true, {4, 4, 2, 1}},
        {"C to B flat: a major second down", 0, 1, -2, 1, true, {2, 5, 2, 1}},
        {"C to D flat: a minor second up", 0, 1, -5, 1, true, {2, 3, 1, 1}},
        {"C to F sharp: an augmented fourth up", 0, 1, 6, 1, true, {4, 6, 1, 1}},
        {"C to G flat: a diminished fifth up", 0, 1, -6, 1, true, {5, 2, 1, 1}},
        {"C to C sharp: an augmented unison up", 0, 1, 7, 1, true, {1, 6, 1, 1}},
        {"C to C flat: an augmented unison down", 0, 1, -7, 1, true, {1, 6, 2, 1}},
        {"C to B minor: a minor second down", 0, 1, 2, 3, true, {2, 3, 2, 1}},
        {"C flat to C sharp: the unison twice", -7, 1, 7, 1, true, {1, 6, 1, 2}},
        {"mode 2 counts as major", 0, 2, 2, 1, true, {2, 5, 1, 1}},
    };
    for (const Case& c : cases) {
        IntervalSettings s;
        const bool moves = reglage_intervalle(intervalle_armures(c.v_old, c.m_old, c.v_new, c.m_new), &s);
        EXPECT_EQ(moves, c.transposes) << c.what;
        if (!moves) continue;
        EXPECT_EQ(s.valeur, c.s.valeur) << c.what;
        EXPECT_EQ(s.type, c.s.type) << c.what;
        EXPECT_EQ(s.sens, c.s.sens) << c.what;
        EXPECT_EQ(s.times, c.s.times) << c.what;
    }
    const KeyInterval a = intervalle_armures(0, 1, 2, 1);
    EXPECT_EQ(a.steps, 1);
    EXPECT_EQ(a.semitones, 2);
}

// ---- The dialog's decisions ----

TEST(KeyDialog, TonicsLimitsAndStandardAccidentals)
{
    struct Popup {
        short v, mode, entry;
    } popups[] = {{0, 1, 8}, {-7, 1, 1}, {7, 1, 15}, {0, 3, 5}, {-4, 3, 1}, {3, 2, 11}};
    for (const Popup& p : popups) {
        EXPECT_EQ(entree_tonique(p.v, p.mode), p.entry) << p.v << " mode " << p.mode;
        EXPECT_EQ(valeur_tonique(p.entry, p.mode), p.v) << p.entry << " mode " << p.mode;
    }
    EXPECT_EQ(valeur_tonique(15, 3), 7) << "in minor no tonic beyond seven flats";
    EXPECT_EQ(borner_valeur(-6, 3), -4) << "in minor at most four sharps";
    EXPECT_EQ(borner_valeur(-6, 1), -6);
    EXPECT_EQ(borner_valeur(9, 1), 7);
    EXPECT_EQ(valeur_changement_mode(0, 3, 1), -3) << "A minor to major: three sharps";
    EXPECT_EQ(valeur_changement_mode(-3, 1, 3), 0);
    EXPECT_EQ(valeur_changement_mode(2, 1, 2), 2);
    EXPECT_FALSE(mineur_possible(5, 1)) << "five flats in major: no minor";
    EXPECT_TRUE(mineur_possible(4, 1));
    EXPECT_TRUE(mineur_possible(5, 3));
    KeyAccidental acc[7];
    ASSERT_EQ(alterations_standard(-3, 1, acc), 3);
    EXPECT_EQ(acc[0].x, 22);
    EXPECT_EQ(acc[1].x, 28);
    EXPECT_EQ(acc[2].x, 34);
    EXPECT_EQ(acc[0].y, 0);
    EXPECT_EQ(acc[1].y, 3);
    EXPECT_EQ(acc[2].y, -1);
    EXPECT_EQ(acc[0].alt, 4);
    ASSERT_EQ(alterations_standard(2, 1, acc), 2);
    EXPECT_EQ(acc[0].y, 4);
    EXPECT_EQ(acc[1].y, 1);
    EXPECT_EQ(acc[0].alt, 2);
}

// ---- Through the router, on two staves by six columns ----

// The dialog's answer: the key chosen, its reach and options; `accept` false cancels.
TEST(KeyDialog, ThePaletteAddsUpToFifteenAccidentalsAndAFileKeyIsTakenUpToTheBlock)
{
    struct Case {
        const char* what;
        short n, choice;
        bool placed;
        short alt;  // of the accidental placed
    } cases[] = {
        {"a sharp into an empty key", 0, 1, true, 4},
        {"a flat", 3, 2, true, 2},
        {"a natural", 3, 3, true, 3},
        {"a double sharp", 3, 4, true, 5},
        {"a double flat as the fifteenth", 14, 5, true, 1},
        {"a sixteenth: refused", kKeyPaletteMost, 1, false, 0},
        {"the removal adds none", 3, 6, false, 0},
        {"nothing chosen adds none", 3, 0, false, 0},
    };
    for (const Case& c : cases) {
        KeyAccidental acc[kKeyBlockAccidentals] = {};
        short n = c.n;
        EXPECT_EQ(poser_alteration(acc, &n, c.choice, 45, 21), c.placed) << c.what;
        EXPECT_EQ(n, c.placed ? c.n + 1 : c.n) << c.what;
        if (c.placed) {
            EXPECT_EQ(acc[c.n].alt, c.alt) << c.what;
            EXPECT_EQ(acc[c.n].x, 40) << c.what;
            EXPECT_EQ(acc[c.n].y, 0) << c.what << ": (21 + 9) / 3 - 10 steps below the top line";
        }
    }
    struct Read {
        short total, taken;
    } reads[] = {{0, 0}, {7, 7}, {16, 16}, {17, 16}, {400, 16}, {-1, 0}};
    for (const Read& r : reads) EXPECT_EQ(alterations_lues(r.total), r.taken) << r.total;
}

struct Given {
    short value = 2, mode = 1, total = 0, unique = 0, transpo = 0;
    bool accept = true;
    int opened = 0;
};

class KeySignatureTool : public ToolBench {
protected:
    void SetUp() override
    {
        ToolBench::SetUp();
        make_score(2, 6);
        open_score();
        pal->set_tool(tool::KeySignature, 0);
        editer_armure = answer_dialog;
        given = Given{};
    }
    void TearDown() override
    {
        editer_armure = saved_dialog;
        ToolBench::TearDown();
    }
    static CKeySig* answer_dialog(CKeySig* k, short, short, short* total, short* unique, short* transpo)
    {
        given.opened++;
        if (!given.accept) return nullptr;
        set_key(k, given.value, given.mode);
        *total = given.total, *unique = given.unique, *transpo = given.transpo;
        return k;
    }
    // An F on the top line in every measure; a G major key at column 4 on both staves.
    void fill()
    {
        for (short s = 1; s <= 2; s++)
            for (short c = 1; c <= 6; c++) score->note(c, s, 0);
        for (short s = 1; s <= 2; s++) at_measure(4, s)->insert(make_key(1), 1);
    }
    std::vector<short> alts(short staff)
    {
        std::vector<short> a;
        for (short c = 1; c <= 6; c++) a.push_back(items<CNote>(c, staff)[0]->alt);
        return a;
    }
    std::vector<short> keys(short staff)
    {
        std::vector<short> k;
        for (short c = 1; c <= 6; c++) {
            std::vector<CKeySig*> in = items<CKeySig>(c, staff);
            k.push_back(in.empty() ? (short)99 : in[0]->value);
        }
        return k;
    }
    std::vector<void**> slots(const std::vector<std::pair<short, short>>& cells)
    {
        std::vector<void**> s;
        for (auto [c, p] : cells) s.push_back(slot_of(c, p));
        return s;
    }
    inline static Given given;
    CKeySig* (*saved_dialog)(CKeySig*, short, short, short*, short*, short*) = editer_armure;
};

TEST_F(KeySignatureTool, TheReachOfAChangeOverColumnsAndStaves)
{
    fill();
    struct Case {
        const char* what;
        short total, unique;
        std::vector<short> keys1, keys2, alts1, alts2;
        std::vector<std::pair<short, short>> recorded;
    } cases[] = {
        {"to the end: G at 4 goes, every note kept",
         kKeyToTheEnd,
         0,
         {99, 2, 99, 99, 99, 99},
         {99, 2, 99, 99, 99, 99},
         {0, 3, 3, 0, 0, 0},
         {0, 3, 3, 0, 0, 0},
         {{2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}}},
        {"until the next change: stops at G",
         kKeyUntilNext,
         0,
         {99, 2, 99, 1, 99, 99},
         {99, 2, 99, 1, 99, 99},
         {0, 3, 3, 0, 0, 0},
         {0, 3, 3, 0, 0, 0},
         {{2, 1}, {3, 1}, {4, 1}, {2, 2}, {3, 2}, {4, 2}}},
        {"two measures, this staff only: C back at 4 is G's own",
         2,
         1,
         {99, 2, 99, 1, 99, 99},
         {99, 99, 99, 1, 99, 99},
         {0, 3, 3, 0, 0, 0},
         {0, 0, 0, 0, 0, 0},
         {{2, 1}, {3, 1}, {4, 1}}},
    };
    for (const Case& c : cases) {
        if (editor) editor->destroy(1);
        editor = nullptr;
        make_score(2, 6);
        open_score();
        fill();
        given.total = c.total, given.unique = c.unique;
        click(2, 1, 60, 12);
        EXPECT_EQ(keys(1), c.keys1) << c.what;
        EXPECT_EQ(keys(2), c.keys2) << c.what;
        EXPECT_EQ(alts(1), c.alts1) << c.what;
        EXPECT_EQ(alts(2), c.alts2) << c.what;
        std::vector<Level> l = levels();
        ASSERT_EQ(l.size(), 1u) << c.what;
        EXPECT_EQ(l[0].opid, 28) << c.what;
        EXPECT_EQ(l[0].actid, 2) << c.what;
        // Every measure the change visited is in the level (the router adds the column it
        // re-spaces).
        for (void** slot : slots(c.recorded))
            EXPECT_NE(std::find(l[0].slots.begin(), l[0].slots.end(), slot), l[0].slots.end()) << c.what;
        if (c.unique) {
            for (short col : {3, 4, 5, 6})
                EXPECT_EQ(std::find(l[0].slots.begin(), l[0].slots.end(), slot_of(col, 2)), l[0].slots.end())
                    << c.what << ": staff 2 is left alone";
        }
    }
}

// After a change of key from measure 3 to the end (G to F; C to D with the measures
// transposed), the naturals, sharps and flats the change writes before the notes of the later
// measures stand clear of their measure's bar line and of a key signature at its start: the
// rewritten measures are spaced again.
TEST_F(KeySignatureTool, AccidentalsWrittenByAChangeStandClearOfTheBarLine)
{
    struct Case {
        const char* what;
        short old_value, new_value, transpo;
        std::vector<std::pair<short, short>> notes;  // y, written accidental
    } cases[] = {
        {"G to F", 1, -1, 0, {{0, 0}, {12, 0}, {6, 0}, {3, 0}}},
        {"C to D, transposed", 0, 2, 1, {{12, 2}, {6, 0}, {12, 2}, {9, 0}}},
    };
    constexpr short kAccidentalRoom = 10;  // what the spacing keeps before a note's accidental
    constexpr short kBarHalf = 1, kKeyGlyph = 7;
    for (const Case& c : cases) {
        if (editor) editor->destroy(1);
        editor = nullptr;
        make_score(2, 6);
        for (short s = 1; s <= 2; s++) {
            for (short col = 1; col <= 6; col++)
                for (auto [y, alt] : c.notes) score->note(col, s, y)->alt = alt;
            if (c.old_value) at_measure(1, s)->insert(make_key(c.old_value), 1);
        }
        open_score();
        score->d->sub_doc[score->d->cur_sub_doc].actif_just = 1;
        for (short col = 1; col <= 6; col++) justifier_mesure(col, 1, 1, 1, 1.0f, 1.0f, editor->up, nullptr);
        given.value = c.new_value;
        given.total = kKeyToTheEnd;
        given.transpo = c.transpo;
        click(3, 1, 60, 12);
        int written = 0;
        for (short s = 1; s <= 2; s++)
            for (short col = 3; col <= 6; col++) {
                CMeasure* m = at_measure(col, s);
                int32_t clear_from = kBarHalf;  // right of the bar line and of a key at the start
                for (CKeySig* k : items<CKeySig>(col, s))
                    for (short i = 1; i <= k->x.total(); i++)
                        clear_from = std::max<int32_t>(clear_from, k->x.get(i) + kKeyGlyph);
                for (CNote* n : items<CNote>(col, s)) {
                    if (!n->alt) continue;
                    written++;
                    EXPECT_GE(n->x + n->dax - kAccidentalRoom, clear_from)
                        << c.what << ": column " << col << ", staff " << s << ", y " << n->y << ", measure width "
                        << m->width;
                }
            }
        EXPECT_GE(written, 8) << c.what;
    }
}

TEST_F(KeySignatureTool, AFixedCountWritesTheOldKeyBackAfterIt)
{
    for (short s = 1; s <= 2; s++) {
        at_measure(1, s)->insert(make_key(-1), 1);  // F major from column 1
        for (short c = 1; c <= 6; c++) score->note(c, s, 12);  // B: flat in F major
    }
    given.value = 2, given.total = 2;
    click(3, 2, 60, 12);
    for (short s = 1; s <= 2; s++) {
        EXPECT_EQ(keys(s), (std::vector<short>{-1, 99, 2, 99, -1, 99})) << "staff " << s;
        // B flat kept: written flat under D major in columns 3 and 4; plain again from 5.
        EXPECT_EQ(alts(s), (std::vector<short>{0, 0, 2, 2, 0, 0})) << "staff " << s;
    }
    given.value = 3, given.total = 2;
    click(5, 1, 60, 12);
    // The key in force at column 5's start was D major: the old key of the rewrite; F major is
    // written back at column 7, past the end: nothing written back.
    EXPECT_EQ(keys(1), (std::vector<short>{-1, 99, 2, 99, 3, 99}));
    EXPECT_EQ(alts(1), (std::vector<short>{0, 0, 2, 2, 2, 2}));
}

// Without automatic measure headings the key goes into the clicked measure alone, its
// accidentals shifted as one so that they lie inside the measure.
TEST_F(KeySignatureTool, WithoutAutomaticHeadingsTheKeyIsFittedInsideTheMeasure)
{
    score->d->entete_mesure_automatique = 0;
    const short width = 50;
    at_measure(2, 1)->width = width;
    given.value = 7;  // seven sharps, from x 22 every 6 units: 22 to 58
    click(2, 1, 20, 12);
    std::vector<CKeySig*> in = items<CKeySig>(2, 1);
    ASSERT_EQ(in.size(), 1u);
    CKeySig* k = in[0];
    ASSERT_EQ(k->total(), 7) << "the accidentals stay seven";
    ASSERT_EQ(k->y.total(), 7);
    ASSERT_EQ(k->alt.total(), 7);
    for (short i = 1; i <= 7; i++) EXPECT_EQ(k->x.get(i), width - 8 - 6 * (7 - i)) << i << ": shifted left as one";
    EXPECT_TRUE(items<CKeySig>(3, 1).empty()) << "the next measures keep theirs";
}

namespace {

std::vector<std::pair<short, short>> told_transposed;
void note_music_transposed(short first, short last)
{
    told_transposed.emplace_back(first, last);
}

}  // namespace

// A change of key that transposes the music tells the shell from which column to which it
// reached, so that a composition's chord blocks and accompaniment follow the chords moved with
// it; a change that transposes nothing, or a cancelled dialog, tells nothing.
TEST_F(KeySignatureTool, ATransposingChangeTellsTheShellOfTheColumnsItReached)
{
    struct Case {
        const char* what;
        short transpo, total, unique;
        bool accept;
        std::vector<std::pair<short, short>> told;
    } cases[] = {
        {"transposed to the end", 1, kKeyToTheEnd, 0, true, {{2, 6}}},
        {"transposed over two measures, the old key written back after them", 1, 2, 0, true, {{2, 4}}},
        {"this staff only", 1, kKeyToTheEnd, 1, true, {{2, 6}}},
        {"not transposed", 0, kKeyToTheEnd, 0, true, {}},
        {"the dialog cancelled", 1, kKeyToTheEnd, 0, false, {}},
    };
    const ChordSymbolHooks kept = chord_symbol_hooks;
    chord_symbol_hooks.music_transposed = note_music_transposed;
    for (const Case& c : cases) {
        if (editor) editor->destroy(1);
        editor = nullptr;
        make_score(2, 6);
        open_score();
        told_transposed.clear();
        given.transpo = c.transpo, given.total = c.total, given.unique = c.unique, given.accept = c.accept;
        click(2, 1, 60, 12);
        EXPECT_EQ(told_transposed, c.told) << c.what;
    }
    chord_symbol_hooks = kept;
}

TEST(KeyTransposition, DrumStavesKeepTheirNotes)
{
    struct Case {
        short canal, percu;
        bool moves;
    } cases[] = {{1, 0, true}, {9, 0, true}, {11, 0, true}, {10, 0, false}, {10, 1, false}, {3, 1, false}};
    for (const Case& c : cases) EXPECT_EQ(transposed_with_key(c.canal, c.percu), c.moves) << c.canal << " " << c.percu;
}

// A change of key with the music transposed moves the melody and leaves the drums' notes
// alone: a kick drum stays a kick drum.
TEST_F(KeySignatureTool, ATransposingChangeLeavesTheDrumsAlone)
{
    struct Case {
        const char* what;
        short canal1, percu1, canal2, percu2;
        std::vector<short> moved1, moved2;  // semitones each staff's notes moved, columns 1 to 6
    } cases[] = {
        {"two melodies", 1, 0, 2, 0, {0, 2, 2, 2, 2, 2}, {0, 2, 2, 2, 2, 2}},
        {"drums on channel 10 under the melody", 1, 0, 10, 0, {0, 2, 2, 2, 2, 2}, {0, 0, 0, 0, 0, 0}},
        {"drums through a drum map", 1, 0, 3, 1, {0, 2, 2, 2, 2, 2}, {0, 0, 0, 0, 0, 0}},
        {"drums on the first staff", 10, 0, 2, 0, {0, 0, 0, 0, 0, 0}, {0, 2, 2, 2, 2, 2}},
    };
    auto pitches = [&](short staff) {
        std::vector<short> all;
        for (short col = 1; col <= 6; col++) {
            at_measure(col, staff)->change_mes_flags(0, measure_flag::MidiCurrent);
            conversion_graphique_midi(col, staff, 1);
            all.push_back(items<CNote>(col, staff)[0]->pitch);
        }
        return all;
    };
    for (const Case& c : cases) {
        if (editor) editor->destroy(1);
        editor = nullptr;
        make_score(2, 6);
        open_score();
        for (short s = 1; s <= 2; s++)
            for (short col = 1; col <= 6; col++) score->note(col, s, 24);
        score->d->ins[1].canal = c.canal1, score->d->ins[1].percu = c.percu1;
        score->d->ins[2].canal = c.canal2, score->d->ins[2].percu = c.percu2;
        const std::vector<short> before1 = pitches(1), before2 = pitches(2);
        given = Given{};
        given.value = 2, given.total = kKeyToTheEnd, given.transpo = 1;
        click(2, 1, 60, 12);
        const std::vector<short> after1 = pitches(1), after2 = pitches(2);
        std::vector<short> moved1, moved2;
        for (size_t i = 0; i < after1.size(); i++) {
            moved1.push_back((short)(after1[i] - before1[i]));
            moved2.push_back((short)(after2[i] - before2[i]));
        }
        EXPECT_EQ(moved1, c.moved1) << c.what;
        EXPECT_EQ(moved2, c.moved2) << c.what;
        EXPECT_EQ(keys(2), (std::vector<short>{99, 2, 99, 99, 99, 99})) << c.what << ": the key is set all the same";
    }
}

// A staff without a key of its own (a band's) moves with the melody by the interval of the
// clicked staff's keys, its notation and the notes of its track alike: by its own empty key it
// moved from C major, a minor third up where the melody went a major third down.
TEST_F(KeySignatureTool, EveryStaffMovesByTheClickedStaffsInterval)
{
    struct Case {
        const char* what;
        short key1, key2;  // the keys of the two staves from column 1 (99: none)
        short clicked, value;
        short moved;  // semitones every note of columns 2 to 6 moves
    } cases[] = {
        {"G on the melody, none on the band, to E flat", 1, 99, 1, -3, -4},
        {"G on both, to E flat", 1, 1, 1, -3, -4},
        {"none on the melody, G on the band, clicked on the melody, to D", 99, 1, 1, 2, 2},
        {"clicked on the band with G, to D", 99, 1, 2, 2, -5},
    };
    for (const Case& c : cases) {
        if (editor) editor->destroy(1);
        editor = nullptr;
        make_score(2, 6);
        open_score();
        Document* d = score->d;
        const short keys_of[3] = {0, c.key1, c.key2};
        for (short s = 1; s <= 2; s++) {
            if (keys_of[s] != 99) at_measure(1, s)->insert(make_key(keys_of[s]), 1);
            for (short col = 1; col <= 6; col++) score->note(col, s, 24);
        }
        for (short col = 0; col < 6; col++) {
            put(d, 2, col * 1920 + 480, 0x92, 55, 80);
            put(d, 2, col * 1920 + 960, 0x82, 55, 0);
        }
        maj_rel_piste_mesures(2);
        auto sounding = [&]() {
            std::vector<short> all;
            for (short s = 1; s <= 2; s++)
                for (short col = 1; col <= 6; col++) {
                    at_measure(col, s)->change_mes_flags(0, measure_flag::MidiCurrent);
                    conversion_graphique_midi(col, s, 1);
                    all.push_back(items<CNote>(col, s)[0]->pitch);
                }
            Piste* t = d->piste[2];
            for (short i = 1; i <= t->tot; i++)
                if (is_note_on(&t->event[i], -1)) all.push_back(t->event[i].buf[1]);
            return all;
        };
        const std::vector<short> before = sounding();
        given = Given{};
        given.value = c.value, given.total = kKeyToTheEnd, given.transpo = 1;
        click(2, c.clicked, 60, 12);
        const std::vector<short> after = sounding();
        ASSERT_EQ(after.size(), before.size()) << c.what;
        std::vector<short> moved, expected;
        for (size_t i = 0; i < after.size(); i++) {
            moved.push_back((short)(after[i] - before[i]));
            expected.push_back(i % 6 == 0 ? (short)0 : c.moved);  // column 1 of each staff and track stays
        }
        EXPECT_EQ(moved, expected) << c.what;
    }
}

TEST_F(KeySignatureTool, ACancelledDialogChangesNothing)
{
    fill();
    given.accept = false;
    click(2, 1, 60, 12);
    EXPECT_EQ(given.opened, 1);
    EXPECT_EQ(keys(1), (std::vector<short>{99, 99, 99, 1, 99, 99}));
    EXPECT_EQ(alts(1), (std::vector<short>(6, 0)));
    EXPECT_EQ(score->d->modif, 0);
    EXPECT_TRUE(levels().empty());
}

// ---- Every library melody ----

// The sounding pitch of every note of the open document, by (column, staff, item).
std::map<std::tuple<short, short, short>, short> pitches()
{
    std::map<std::tuple<short, short, short>, short> all;
    const short columns = nombre_colonnes(), staves = doc->sys[1]->tot_por;
    for (short p = 1; p <= staves; p++)
        for (short c = 1; c <= columns; c++) {
            CMeasure* m = mesure_maitre(doc, c, p);
            m->change_mes_flags(0, 0x02);
            conversion_graphique_midi(c, p, 0);
            for (short i = 1; i <= m->total(); i++)
                if (CNote* n = m->get_note_item(i)) all[{c, p, i}] = n->pitch;
        }
    return all;
}

std::vector<std::string> library_melodies()
{
    const std::string folder =
        std::string(std::getenv("BRINDLECOT_DATA")) + "/Biblioth\xC3\xA8que d'origine";  // the folder's name on disk
    std::vector<std::string> names = {"Menuet en sol", "Au clair de la lune",  "Jingle Bells",
                                      "Amazing Grace", "Fr\xC3\xA8re Jacques", "Berceuse de Brahms"};
    for (std::string& n : names) n = folder + "/" + n + ".bcc";
    return names;
}

using KeyChangeOverALibraryMelody = ToolBench;

TEST_F(KeyChangeOverALibraryMelody, NoPitchMovesAndTransposedEveryPitchMovesByTheInterval)
{
    for (const std::string& path : library_melodies()) {
        for (short transpo : {0, 1}) {
            Document* d = load_from(path);
            ASSERT_NE(d, nullptr) << path;
            ASSERT_GE(nombre_colonnes(), 4) << path;
            const auto before = pitches();
            ASSERT_FALSE(before.empty()) << path;
            CKeySig* old_key = get_armure_start(4, 1);
            const short v_old = old_key ? old_key->value : 0, m_old = old_key ? old_key->mode : 1;
            const short v_new = v_old >= 0 ? (short)(v_old - 3) : (short)(v_old + 4);  // a third away
            std::unique_ptr<CKeySig> key(make_key(v_new));
            appliquer_armure(*key, 3, 1, kKeyToTheEnd, false, transpo != 0, nullptr);
            const auto after = pitches();
            ASSERT_EQ(after.size(), before.size()) << path;
            const short shift = transpo ? intervalle_armures(v_old, m_old, v_new, 1).semitones : (short)0;
            int moved = 0;
            for (const auto& [where, pitch] : before) {
                const short column = std::get<0>(where);
                const short expected = column >= 3 ? (short)(pitch + shift) : pitch;
                if (after.at(where) != pitch) moved++;
                EXPECT_EQ(after.at(where), expected) << path << ", column " << column << ", staff "
                                                     << std::get<1>(where) << ", item " << std::get<2>(where);
            }
            if (transpo) {
                EXPECT_GT(moved, 0) << path;
            }
            free_loaded(d);
        }
    }
}

}  // namespace

namespace {

// Staff heights on the treble clef, and note marks.
constexpr short kTrebleC4 = 32, kTrebleF4 = 23;
constexpr short kTieAsked = 0x0001, kTieDrawn = 0x0004;

// The notes of the score as mido reads its export, "channel pitch start end" in ticks.
std::vector<std::string> exported_notes(Document* d, const std::string& dir, const std::string& name)
{
    const std::string out = dir + "/" + name + ".mid";
    const char* why = nullptr;
    EXPECT_EQ(exporter_midi_document(d, out.c_str(), 3, &why), 1) << (why ? why : "");
    return mido_notes_in_ticks(dir, out);
}

// Transposes columns first to last of staff 1 by the interval, as the transposition command
// does: the notes of each column, then the ties over the columns.
void transpose_columns(short first, short last, short valeur, short type, short sens)
{
    doc->valeur_intervalle = valeur, doc->type_intervalle = type, doc->sens_intervalle = sens;
    doc->octave_intervalle = 0;
    for (short m = first; m <= last; m++) transposer_notes_mesure(m, 1, 1);
    hauteurs_changees(first, last, 1);
}

}  // namespace

// A tie joins notes of one pitch, also when a key change or a transposition moves one of them:
// what the page draws (the tie), what the export plays and what the saved score plays again
// after reopening agree. A note moved away from its partner parts the tie and sounds anew; two
// notes moved together stay one held note.
using TiesUnderKeysAndTransposition = ToolBench;

TEST_F(TiesUnderKeysAndTransposition, ShownPlayedAndKeptAgree)
{
    constexpr short kUp = 1, kMajorSecond = 2, kMajor = 5;
    struct Case {
        const char* what;
        short y;  // the height of both notes
        bool over_bar_line;  // a whole note tied to the next measure, else a half tied to a quarter
        void (*edit)();
        bool tied;  // the tie after the edit
        std::vector<std::string> heard;  // "channel pitch start end"
    } cases[] = {
        {"both notes of one measure transposed",
         kTrebleC4,
         false,
         [] { transpose_columns(1, 1, kMajorSecond, kMajor, kUp); },
         true,
         {"0 62 0 1440"}},
        {"both measures transposed",
         kTrebleC4,
         true,
         [] { transpose_columns(1, 2, kMajorSecond, kMajor, kUp); },
         true,
         {"0 62 0 2400"}},
        {"the second measure transposed",
         kTrebleC4,
         true,
         [] { transpose_columns(2, 2, kMajorSecond, kMajor, kUp); },
         false,
         {"0 60 0 1920", "0 62 1920 2400"}},
        {"the first measure transposed",
         kTrebleC4,
         true,
         [] { transpose_columns(1, 1, kMajorSecond, kMajor, kUp); },
         false,
         {"0 60 1920 2400", "0 62 0 1920"}},
        {"G major from the second measure",
         kTrebleF4,
         true,
         [] {
             std::unique_ptr<CKeySig> key(make_key(1));
             appliquer_armure(*key, 2, 1, kKeyToTheEnd, false, false, nullptr);
         },
         true,
         {"0 65 0 2400"}},
        {"G major from the first measure",
         kTrebleF4,
         true,
         [] {
             std::unique_ptr<CKeySig> key(make_key(1));
             appliquer_armure(*key, 1, 1, kKeyToTheEnd, false, false, nullptr);
         },
         true,
         {"0 65 0 2400"}},
        {"G major from the second measure, transposed",
         kTrebleF4,
         true,
         [] {
             std::unique_ptr<CKeySig> key(make_key(1));
             appliquer_armure(*key, 2, 1, kKeyToTheEnd, false, true, nullptr);
         },
         false,
         {"0 60 1920 2400", "0 65 0 1920"}},
        {"G major from the first measure, transposed",
         kTrebleF4,
         true,
         [] {
             std::unique_ptr<CKeySig> key(make_key(1));
             appliquer_armure(*key, 1, 1, kKeyToTheEnd, false, true, nullptr);
         },
         true,
         {"0 60 0 2400"}},
    };
    const std::string dir = mido_output_dir("ties-");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScoreBuilder s(1, 2);
        s.clef(1, 1, 1);
        CNote* start = s.note(1, 1, c.y, c.over_bar_line ? 1 : 2);
        s.note(c.over_bar_line ? 2 : 1, 1, c.y, 3);
        start->flags |= kTieAsked;
        const std::vector<std::string> entered = exported_notes(s.d, dir, "entered");
        ASSERT_EQ(entered.size(), 1u) << "tied as entered";
        c.edit();
        EXPECT_EQ(exported_notes(s.d, dir, "played"), c.heard);
        EXPECT_EQ((start->flags & kTieDrawn) != 0, c.tied) << "the tie's partner";
        EXPECT_EQ((start->flags & kTieAsked) != 0, c.tied) << "the tie's mark, which the page draws";
        ASSERT_EQ(save_to(s.d, dir + "/kept.bcc"), 1);
        Document* again = load_from(dir + "/kept.bcc");
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(exported_notes(again, dir, "kept"), c.heard) << "after save and reopen";
        free_loaded(again);
        doc = s.d;
    }
}

// A key chosen over a measure that changes the mode alone (E minor over G major, the same
// sharp) is a change of key: it stays in the measure through the layout, is saved and read back
// with its mode, and ends a change made "until the next change" before it.
TEST_F(KeySignatureTool, AChangeOfModeAloneIsKeptAndSaved)
{
    constexpr short kMinor = kMinorKeyMode, kMajor = kMajorKeyMode;
    struct Key {
        short column, value, mode;
    };
    struct Case {
        const char* what;
        std::vector<Key> before;  // on both staves
        short column, value, mode, total;
        std::vector<std::string> keys;  // columns 1 to 6: "value/mode", "-" without key
    } cases[] = {
        {"E minor over G major", {{1, 1, kMajor}}, 3, 1, kMinor, kKeyToTheEnd, {"1/1", "-", "1/3", "-", "-", "-"}},
        {"G major over E minor", {{1, 1, kMinor}}, 2, 1, kMajor, kKeyToTheEnd, {"1/3", "1/1", "-", "-", "-", "-"}},
        {"A minor over C major", {}, 4, 0, kMinor, kKeyToTheEnd, {"-", "-", "-", "0/3", "-", "-"}},
        {"G major again: a repeat goes",
         {{1, 1, kMajor}},
         3,
         1,
         kMajor,
         kKeyToTheEnd,
         {"1/1", "-", "-", "-", "-", "-"}},
        {"D major until E minor after G major",
         {{1, 1, kMajor}, {5, 1, kMinor}},
         3,
         2,
         kMajor,
         kKeyUntilNext,
         {"1/1", "-", "2/1", "-", "1/3", "-"}},
    };
    const std::string dir = mido_output_dir("mode-");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (editor) editor->destroy(1);
        editor = nullptr;
        make_score(2, 6);
        for (short s = 1; s <= 2; s++) {
            for (short col = 1; col <= 6; col++) score->note(col, s, 12);
            for (const Key& k : c.before) at_measure(k.column, s)->insert(make_key(k.value, k.mode), 1);
        }
        open_score();
        given.value = c.value, given.mode = c.mode, given.total = c.total;
        click(c.column, 1, 60, 12);
        editor->draw();
        auto shown = [](Document* d, short staff) {
            std::vector<std::string> keys;
            for (short col = 1; col <= 6; col++) {
                CMeasure* m = d->mes[d->por[d->sys[1]->por[staff]]->mes[col]];
                std::string k = "-";
                for (short i = 1; i <= m->total(); i++)
                    if (CKeySig* key = m->get_keysig_item(i); key && !(key->flags & 0x0001))
                        k = std::to_string(key->value) + "/" + std::to_string(key->mode);
                keys.push_back(k);
            }
            return keys;
        };
        for (short s = 1; s <= 2; s++) EXPECT_EQ(shown(score->d, s), c.keys) << "staff " << s;
        ASSERT_EQ(save_to(score->d, dir + "/mode.bcc"), 1);
        Document* again = load_from(dir + "/mode.bcc");
        ASSERT_NE(again, nullptr);
        for (short s = 1; s <= 2; s++) EXPECT_EQ(shown(again, s), c.keys) << "read back, staff " << s;
        free_loaded(again);
        doc = score->d;
    }
}

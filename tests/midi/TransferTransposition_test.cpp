// Notation back into tracks, and the transposition of a measure: notes, accidentals, pitches,
// the measure's events in the track and the chords of the column.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "midi/TrackTransfer.h"
#include "score/Document.h"
#include "score/Piste.h"
#include "score/CChord.h"
#include "score/CChordProgression.h"
#include "score/NoteCodes.h"
#include "midi/Transposition.h"
#include "TranscriptionFixture.h"
#include "RenderFixture.h"

namespace {

using Lines = std::vector<std::string>;

TEST(TrackTransfer, NotesBecomeEventsAtTheirTicks)
{
    struct Case {
        const char* what;
        void (*build)(ScoreBuilder&);
        short columns;  // transferred in order, 1..columns of staff 1
        Lines expected;
    } cases[] = {
        {"three quarters in the second measure",
         [](ScoreBuilder& s) {
             for (short k = 0; k < 3; k++) s.note(2, 1, 20);
         },
         2,
         {"1920: 90 43 40", "2400: 80 43 40", "2400: 90 43 40", "2880: 80 43 40", "2880: 90 43 40", "3360: 80 43 40"}},
        {"a half tied to a quarter over the bar: one Note On, one Note Off",
         [](ScoreBuilder& s) {
             s.rest(1, 1, 2);
             s.note(1, 1, 20, 2)->flags |= 1;
             s.note(2, 1, 20, 3)->flags |= 2;
         },
         2,
         {"960: 90 43 40", "2400: 80 43 40"}},
        {"a recorded start and length replace the notated ones",
         [](ScoreBuilder& s) {
             CNote* n = s.note(2, 1, 20);
             n->rec_start = 30;
             n->rec_length = 400;
         },
         2,
         {"1950: 90 43 40", "2350: 80 43 40"}},
        {"on a percussion staff the key is the map's entry for the written pitch",
         [](ScoreBuilder& s) {
             s.d->ins[1].percu = 1;
             for (short i = 0; i < 128; i++) s.d->ins[1].map[i] = (unsigned char)i;
             s.d->ins[1].map[67] = 42;
             s.note(1, 1, 20);
         },
         1,
         {"0: 90 2A 40", "480: 80 2A 40"}},
    };
    for (const Case& c : cases) {
        ScoreBuilder score(1, 2);
        score.d->ins[1].velocity = 64;
        c.build(score);
        for (short m = 1; m <= c.columns; m++) transfert_mesure_piste(m, 1);
        EXPECT_EQ(render_test::events(score.d->piste[1]), c.expected) << c.what;
    }
}

// The drums of a sixteen-instrument score (a composition, a library piece) keep their levels in
// their map: a drum written by hand there goes into the track at the key written, whatever its
// level.
TEST(TrackTransfer, ADrumWrittenOnTheDrumsOfABandGoesAtItsOwnKey)
{
    constexpr short kDrums = 10;
    const struct {
        const char* what;
        unsigned char level;
    } cases[] = {
        {"at the level every drum starts at", 100},
        {"drawn up in the mixer", 200},
        {"drawn down to nothing", 0},
    };
    for (const auto& c : cases) {
        ScoreBuilder score(16, 1);
        score.band_staves();
        score.d->ins[kDrums].velocity = 64;
        score.d->ins[kDrums].map[67] = c.level;
        score.note(1, kDrums, 20);  // G4, key 67
        transfert_mesure_piste(1, kDrums);
        EXPECT_EQ(render_test::events(score.d->piste[kDrums]), (Lines{"0: 90 43 40", "480: 80 43 40"})) << c.what;
    }
}

TEST(TrackTransfer, TransferringAMeasureTwiceAddsItsEventsTwice)
{
    ScoreBuilder score(1, 1);
    score.d->ins[1].velocity = 64;
    score.note(1, 1, 20, 1);
    transfert_mesure_piste(1, 1);
    transfert_mesure_piste(1, 1);
    EXPECT_EQ(render_test::events(score.d->piste[1]),
              (Lines{"0: 90 43 40", "0: 90 43 40", "1920: 80 43 40", "1920: 80 43 40"}));
}

// The events of a track, one "tick: bytes" string each (a syllable's bytes are its slot).
Piste* track_of_events(const std::vector<std::pair<int32_t, std::vector<unsigned char>>>& events)
{
    Piste* t = creer_piste(PISTE_NEW_ROOM);
    for (auto [time, bytes] : events) {
        bytes.resize(4, 0xFF);
        t = inserer_dans_piste(time, 4, reinterpret_cast<char*>(bytes.data()), t);
    }
    return t;
}

TEST(TrackTransfer, OnlyTheEventsATrackDoesNotHoldAreAdded)
{
    using Events = std::vector<std::pair<int32_t, std::vector<unsigned char>>>;
    const Events c4{{0, {0x90, 60, 64}}, {480, {0x80, 60, 64}}};
    const struct {
        const char* what;
        Events track, added;
        Lines expected;
    } cases[] = {
        {"into an empty track", {}, c4, {"0: 90 3C 40", "480: 80 3C 40"}},
        {"the same notes again", c4, c4, {"0: 90 3C 40", "480: 80 3C 40"}},
        {"a recorded note kept beside them",
         {{240, {0x90, 64, 90}}, {300, {0x80, 64, 0}}},
         c4,
         {"0: 90 3C 40", "240: 90 40 5A", "300: 80 40 00", "480: 80 3C 40"}},
        {"a note struck twice in the notation, once in the track: the second stroke added",
         c4,
         {{0, {0x90, 60, 64}}, {0, {0x90, 60, 64}}, {480, {0x80, 60, 64}}, {480, {0x80, 60, 64}}},
         {"0: 90 3C 40", "0: 90 3C 40", "480: 80 3C 40", "480: 80 3C 40"}},
        {"another velocity is another event",
         c4,
         {{0, {0x90, 60, 80}}},
         {"0: 90 3C 40", "0: 90 3C 50", "480: 80 3C 40"}},
        {"a controller at the same tick", c4, {{0, {0xB0, 7, 100}}}, {"0: 90 3C 40", "0: B0 07 64", "480: 80 3C 40"}},
    };
    for (const auto& c : cases) {
        Piste* into = track_of_events(c.track);
        Piste* added = track_of_events(c.added);
        into = add_missing_events(into, added);
        EXPECT_EQ(render_test::events(into), c.expected) << c.what;
        detruire_piste(into);
        detruire_piste(added);
    }
}

// A render writes each syllable into a slot of its own: a syllable is held already when a
// syllable of the same text stands at its tick.
TEST(TrackTransfer, ASyllableIsHeldAlreadyWhenItsTextIs)
{
    ScoreBuilder score(1, 1);
    Document* d = score.d;
    if (!d->tab_lyric) d->tab_lyric = (char*)std::calloc(12 * 8, 1);  // the document frees it
    const char* texts[] = {"", "fr\xE8-", "re", "fr\xE8-"};
    for (short n = 1; n <= 3; n++) std::strcpy(d->tab_lyric + 12 * n, texts[n]);
    d->tot_lyric = 3;
    Piste* into = track_of_events({{0, {2, 1, 0, 0}}});
    Piste* added = track_of_events({{0, {2, 3, 0, 0}}, {480, {2, 2, 0, 0}}});
    into = add_missing_events(into, added);
    ASSERT_EQ(into->tot, 2) << "the first syllable held already, the second added";
    EXPECT_EQ(into->event[2].time, 480);
    EXPECT_EQ(into->event[2].buf[1], 2);
    detruire_piste(into);
    detruire_piste(added);
}

TEST(Transposition, IntervalTable)
{
    const short table[8][6] = {{0, -1, 0, 0, 0, 1},     {2, 0, 1, 2, 2, 3},      {4, 2, 3, 4, 4, 5},
                               {5, 4, 5, 5, 5, 6},      {7, 6, 7, 7, 7, 8},      {9, 7, 8, 9, 9, 10},
                               {11, 9, 10, 11, 11, 12}, {12, 11, 12, 12, 12, 13}};
    for (short v = 1; v <= 8; v++)
        for (short t = 1; t <= 6; t++) EXPECT_EQ(demi_tons_intervalle(v, t), table[v - 1][t - 1]) << v << "/" << t;
    EXPECT_EQ(demi_tons_intervalle(0, 4), -1000);
    EXPECT_EQ(demi_tons_intervalle(9, 4), -1000);
    EXPECT_EQ(demi_tons_intervalle(3, 7), -1000);
}

struct Written {
    short y, alt, pitch;
    bool operator==(const Written& o) const { return y == o.y && alt == o.alt && pitch == o.pitch; }
};
std::ostream& operator<<(std::ostream& os, const Written& w)
{
    return os << "(y " << w.y << ", alt " << w.alt << ", pitch " << w.pitch << ")";
}

TEST(Transposition, NotesMoveByStepsAndTakeTheAccidentalsTheIntervalNeeds)
{
    struct Case {
        const char* what;
        short sharps, valeur, type, sens, octave;
        std::vector<Written> before, after;
    } cases[] = {
        {"C major, a minor third up: E to G, F to A flat, the second F to A flat without a sign",
         0,
         3,
         3,
         1,
         0,
         {{26, 0, 64}, {23, 0, 65}, {23, 0, 65}},
         {{20, 0, 67}, {17, 2, 68}, {17, 0, 68}}},
        {"G major, a major second up: C to D, F sharp to G sharp with its sign",
         1,
         2,
         4,
         1,
         0,
         {{11, 0, 72}, {2, 0, 78}},
         {{8, 0, 74}, {-1, 4, 80}}},
        {"C major, an augmented unison: F sharp, then F without a sign, then F sharp to F double sharp",
         0,
         1,
         6,
         1,
         0,
         {{23, 0, 65}, {23, 0, 65}, {23, 4, 66}},
         {{23, 4, 66}, {23, 0, 66}, {23, 5, 67}}},
        {"quality 1 moves by steps and keeps the written accidental: E flat to G flat",
         0,
         3,
         1,
         1,
         0,
         {{26, 2, 63}},
         {{20, 2, 66}}},
        {"an octave and a fifth down", 0, 5, 5, 2, 1, {{20, 0, 67}}, {{53, 0, 48}}},
        {"a pitch near the top stays in the MIDI range: E9 a fifth up",
         0,
         5,
         5,
         1,
         0,
         {{-79, 0, 124}},
         {{-91, 0, 127}}},
    };
    for (const Case& c : cases) {
        ScoreBuilder score(1, 1);
        if (c.sharps) score.key(1, 1, c.sharps);
        std::vector<CNote*> notes;
        for (const Written& w : c.before) {
            CNote* n = score.note(1, 1, w.y);
            n->alt = w.alt;
            n->pitch = w.pitch;
            notes.push_back(n);
        }
        score.d->valeur_intervalle = c.valeur;
        score.d->type_intervalle = c.type;
        score.d->sens_intervalle = c.sens;
        score.d->octave_intervalle = c.octave;
        transposer_une_mesure(1, 1, 0);
        std::vector<Written> after;
        for (CNote* n : notes) after.push_back({n->y, n->alt, n->pitch});
        EXPECT_EQ(after, c.after) << c.what;
    }
}

TEST(Transposition, TheMeasuresNotesMoveInTheTrackWithTheirNoteOffs)
{
    PlayedScore score(1, 2);
    score.note(1, 1, 20, 1);
    score.play(1, 960, 2400, 67);  // ends in the next measure
    score.play(1, 1000, 1200, 125);  // held in range
    score.play(1, 1920 + 100, 2300, 60);  // the next measure's own note
    score.relate();
    score.d->valeur_intervalle = 5;
    score.d->type_intervalle = 5;
    transposer_une_mesure(1, 1, 0);
    EXPECT_EQ(render_test::events(score.d->piste[1]),
              (Lines{"960: 90 4A 50", "1000: 90 7F 50", "1200: 80 7F 00", "2020: 90 3C 50", "2300: 80 3C 00",
                     "2400: 80 4A 00"}));
}

TEST(Transposition, AnIntervalOutsideTheTableChangesNothing)
{
    ScoreBuilder score(1, 1);
    CNote* n = score.note(1, 1, 20);
    score.d->valeur_intervalle = 9;
    score.d->type_intervalle = 4;
    transposer_une_mesure(1, 1, 1);
    EXPECT_EQ(n->y, 20);
    EXPECT_EQ(n->pitch, 67);
    score.d->valeur_intervalle = 2;
    score.d->type_intervalle = 0;
    transposer_une_mesure(1, 1, 1);
    EXPECT_EQ(n->y, 20);
}

// The root of a chord and its bass after "/", spelled with the letters.
std::string root_and_bass(CChord* c)
{
    CArrayString letters;
    for (const char* n : {"C", "D", "E", "F", "G", "A", "B"}) {
        letters.add();
        letters.get(letters.total())->set(n);
    }
    CArrayString* const shown = note_names;
    note_names = &letters;
    CString root, bass;
    note_name(c->base_note, &root);
    if (c->alt_bass != -1) note_name(c->alt_bass, &bass);
    note_names = shown;
    return std::string(root.get()) + (c->alt_bass != -1 ? std::string("/") + bass.get() : "");
}

// By degrees (quality 1) the notes move along the key's scale keeping their written
// accidentals; the chords of the column move the same way, root and bass each by the degrees
// of the key, an altered root or bass keeping its own alteration: the chords still fit the
// notes. Semitones would have given the roots in brackets.
TEST(Transposition, ByDegreesTheChordsMoveAlongTheKeyAsTheNotesDo)
{
    struct Row {
        short key;  // sharps > 0, flats < 0
        const char* chord;
        short valeur, sens, octave;
        const char* expected;  // root and bass
    };
    for (const Row& r : {Row{0, "C", 2, 1, 0, "D"},  // a second up
                         Row{0, "G/B", 2, 1, 0, "A/C"},  // (A/C#)
                         Row{1, "D/F#", 2, 1, 0, "E/G"},  // (E/G#)
                         Row{1, "Am", 3, 2, 0, "F#"},  // a third down (F)
                         Row{-1, "Am", 2, 1, 0, "Bb"},  // (B)
                         Row{-1, "B", 2, 1, 0, "C"},  // B natural against the key's flat (C#)
                         Row{0, "Bb", 2, 1, 0, "Cb"},  // a flat of its own (C)
                         Row{0, "F#m", 2, 2, 0, "E#"},  // a sharp of its own, a second down (E)
                         Row{-3, "Bb/D", 3, 1, 0, "D/F"},  // (D/F#)
                         Row{2, "C#m/E", 4, 2, 1, "G/B"},  // an octave and a fourth down (G#/B)
                         Row{-2, "Dm", 6, 1, 0, "Bb"}}) {  // a sixth up (B)
        ScoreBuilder score(1, 1);
        if (r.key) score.key(1, 1, r.key);
        score.note(1, 1, 20);
        CChordProgression* prog = score.d->sub_doc[score.d->cur_sub_doc].chprog;
        CChord c;
        std::vector<char> name(r.chord, r.chord + std::strlen(r.chord) + 1);
        ASSERT_TRUE(c.set_chord_name(name.data())) << r.chord;
        prog->set_chord(1, 0, &c);
        score.d->valeur_intervalle = r.valeur;
        score.d->type_intervalle = 1;
        score.d->sens_intervalle = r.sens;
        score.d->octave_intervalle = r.octave;
        transposer_une_mesure(1, 1, 1);
        ASSERT_EQ(prog->total(), 1);
        EXPECT_EQ(root_and_bass(prog->get_chord(1)), r.expected)
            << r.chord << " in key " << r.key << ", interval " << r.valeur << (r.sens == 2 ? " down" : " up");
    }
}

}  // namespace

// The measure block clipboard: copying, pasting, erasing and dragging blocks of measures with
// their track events and chords, on a three-staff score with a track per staff.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "editor/Editeur.h"
#include "editor/PastedPitches.h"
#include "framework/CApplication.h"
#include "framework/CWindow.h"
#include "framework/CUndoManager.h"
#include "layout/MidiConversion.h"
#include "layout/ScoreUndo.h"
#include "layout/UndoRecording.h"
#include "layout/UtilitairesPartition.h"
#include "score/CChord.h"
#include "score/CChordProgression.h"
#include "score/DocumentFileSupport.h"
#include "score/CTextBloc.h"
#include "score/Extracts.h"

namespace {

constexpr int32_t BAR = 1920;

constexpr short kClipStaves = 3;

// Three staves (or `staves`) of twelve columns. Every measure holds a quarter note; track s plays
// key 40 + 10 s + column on channel s - 1 at the start of each column for a quarter, and track 1
// also holds a note from the start of column 6 to a quarter into column 7. The progression has
// a chord on every column whose tonic is the column.
struct ClipScore : ScoreBuilder {
    explicit ClipScore(short staves = kClipStaves) : ScoreBuilder(staves, 12)
    {
        for (short p = 1; p <= staves; p++)
            for (short c = 1; c <= 12; c++) {
                note(c, p, 14);
                play(p, (c - 1) * BAR, (unsigned char)(40 + 10 * p + c), 480);
            }
        play(1, 5 * BAR + 960, 30, BAR);
        for (short t = 1; t <= staves; t++) maj_rel_piste_mesures(t);
        CChordProgression* prog = d->sub_doc[1].chprog;
        for (short c = 1; c <= 12; c++) {
            CChord ch;
            ch.tonic = c;
            prog->set_chord(c, 0, &ch);
        }
        maj_param_measures();
        maj_duree_mesures();
        view.init_vue();
        view.id = 1;
        view.sub_id = 1;
        view.typ = 1;
    }
    ~ClipScore() { cancel_internal_clipboard(); }
    void play(short track, int32_t time, unsigned char key, int32_t length, short channel = -1)
    {
        const char ch = (char)(channel < 0 ? track - 1 : channel);
        char on[3] = {(char)(0x90 | ch), (char)key, 100};
        char off[3] = {(char)(0x80 | ch), (char)key, 0};
        send_piste(track, time, 3, on);
        send_piste(track, time + length, 3, off);
    }
    // Times of the events of that kind (0x90 or 0x80) and key on a track.
    std::vector<int32_t> times(short track, int kind, int key)
    {
        std::vector<int32_t> out;
        Piste* t = d->piste[track];
        for (short i = 1; i <= t->tot; i++)
            if ((t->event[i].buf[0] & 0xF0) == kind && t->event[i].buf[1] == key) out.push_back(t->event[i].time);
        return out;
    }
    std::vector<short> tonics()
    {
        std::vector<short> out;
        CChordProgression* prog = d->sub_doc[1].chprog;
        for (short i = 1; i <= prog->total(); i++) out.push_back(prog->get_chord(i)->tonic);
        return out;
    }
    void copy(short m1, short m2, short p1, short p2)
    {
        view.selectionner(m1, m2, p1, p2);
        view.copier();
    }
    void paste_at(short m, short p, CUndoManager* undo = nullptr)
    {
        view.selectionner(m, m, p, p);
        view.coller(undo);
    }
    template <class T> short count(short column, short staff)
    {
        short n = 0;
        CMeasure* m = measure(column, staff);
        for (short i = 1; i <= m->total(); i++) n = (short)(n + (object_as<T>(m->get_item(i)) != nullptr));
        return n;
    }
    Editeur view;
};

void expect_invariants(Document* d)
{
    Systeme* master = d->sys[1];
    const short columns = d->por[master->por[1]]->tot_mes;
    for (short j = 1; j <= master->tot_por; j++) {
        Portee* staff = d->por[master->por[j]];
        EXPECT_EQ(staff->tot_mes, columns);
        for (short c = 1; c <= columns; c++) ASSERT_NE(d->mes[staff->mes[c]], nullptr);
        for (short c = 1; c <= columns; c++)
            EXPECT_EQ(d->mes[staff->mes[c]]->width, d->mes[master->por[1] ? d->por[master->por[1]]->mes[c] : 0]->width)
                << "one width per column";
    }
    short used = 0;
    for (short m = 1; m <= d->max_mes; m++) used = (short)(used + (d->mes[m] != nullptr));
    EXPECT_EQ(used, d->tot_mes);
    for (short t = 1; t <= d->tot_piste; t++) {
        Piste* p = d->piste[t];
        for (short i = 2; i <= p->tot; i++) EXPECT_LE(p->event[i - 1].time, p->event[i].time) << "track " << t;
    }
}

std::string test_file(const char* what)
{
    return scratch_path(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" + what +
                        ".mrc");
}

// The score saves and opens again as it is.
void expect_round_trip(Document* d)
{
    ASSERT_EQ(save_to(d, test_file("a")), 1);
    Document* loaded = load_from(test_file("a"));
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(save_to(loaded, test_file("b")), 1);
    EXPECT_EQ(file_bytes(test_file("b")), file_bytes(test_file("a")));
    free_loaded(loaded);
    doc = d;
}

// Saving tells its progress through the application object.
class BlockClipboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!application) {
            application = new CApplication("");
            own_application = true;
        }
        if (!win_array) {
            win_array = new CArrayPtr;  // the progress box is a window of the program
            own_windows = true;
        }
    }
    void TearDown() override
    {
        if (own_application) {
            delete application;
            application = nullptr;
        }
        if (own_windows) {
            delete win_array;
            win_array = nullptr;
        }
    }
    bool own_application = false;
    bool own_windows = false;
};

struct Case {
    const char* name;
    std::function<void(ClipScore&)> act;
    std::function<void(ClipScore&)> check;
    bool round_trip = true;  // the score opens again as saved
};

TEST_F(BlockClipboard, CopyAndPasteScenarios)
{
    const Case cases[] = {
        {"every staff of columns 5-6 pasted at column 9 takes their chords and events",
         [](ClipScore& s) {
             s.copy(5, 6, 1, 3);
             s.paste_at(9, 1);
         },
         [](ClipScore& s) {
             EXPECT_EQ(s.tonics(), (std::vector<short>{1, 2, 3, 4, 5, 6, 7, 8, 5, 6, 11, 12}));
             // Column 9 plays what column 5 played; its own note is gone.
             EXPECT_EQ(s.times(2, 0x90, 40 + 20 + 5), (std::vector<int32_t>{4 * BAR, 8 * BAR}));
             EXPECT_TRUE(s.times(2, 0x90, 40 + 20 + 9).empty());
             // The note begun in column 6 takes its end with it, past the pasted block.
             EXPECT_EQ(s.times(1, 0x80, 30), (std::vector<int32_t>{6 * BAR + 960, 10 * BAR + 960}));
             EXPECT_EQ(s.measure(9, 2)->tot_event, 2);
         }},
        {"staves 2-3 leave the progression alone",
         [](ClipScore& s) {
             s.copy(5, 6, 2, 3);
             EXPECT_EQ(sm.chprog, nullptr);
             s.paste_at(9, 2);
         },
         [](ClipScore& s) {
             EXPECT_EQ(s.tonics(), (std::vector<short>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
             EXPECT_EQ(s.times(3, 0x90, 40 + 30 + 6), (std::vector<int32_t>{5 * BAR, 9 * BAR}));
         }},
        {"the first staff alone pasted on the first staff takes its columns' chords, a later beat's too",
         [](ClipScore& s) {
             CChord third_beat;
             third_beat.tonic = 20;
             s.d->sub_doc[1].chprog->set_chord(5, 960, &third_beat);
             s.copy(5, 6, 1, 1);
             s.paste_at(9, 1);
         },
         [](ClipScore& s) {
             EXPECT_EQ(s.tonics(), (std::vector<short>{1, 2, 3, 4, 5, 20, 6, 7, 8, 5, 20, 6, 11, 12}));
             CChordProgression* prog = s.d->sub_doc[1].chprog;
             const short at = prog->get_chord_index(9, 960, 1);
             ASSERT_GT(at, 0) << "the chord of the third beat stands on the third beat";
             EXPECT_EQ(prog->get_chord(at)->tonic, 20);
         }},
        {"the first staff alone pasted on the second staff leaves the progression alone",
         [](ClipScore& s) {
             s.copy(5, 6, 1, 1);
             s.paste_at(9, 2);
         },
         [](ClipScore& s) {
             EXPECT_EQ(s.tonics(), (std::vector<short>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
         }},
        {"the first staff's measures erased with their chord symbols take their chords out",
         [](ClipScore& s) {
             s.view.selectionner(4, 5, 1, 1);
             s.view.effacer(0, 1, nullptr);
         },
         [](ClipScore& s) {
             EXPECT_EQ(s.tonics(), (std::vector<short>{1, 2, 3, 6, 7, 8, 9, 10, 11, 12}));
         }},
        {"the second staff's measures erased leave the progression alone",
         [](ClipScore& s) {
             s.view.selectionner(4, 5, 2, 3);
             s.view.effacer(0, 1, nullptr);
         },
         [](ClipScore& s) {
             EXPECT_EQ(s.tonics(), (std::vector<short>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
         }},
        {"a silent block pasted over music leaves no stale events",
         [](ClipScore& s) {
             effacer_piste_entre(2, 3, 3, 1, 1);
             maj_rel_piste_mesures(2);
             s.copy(3, 3, 2, 2);
             EXPECT_EQ(sm.piste[1], nullptr);
             s.paste_at(7, 2);
         },
         [](ClipScore& s) {
             EXPECT_TRUE(s.times(2, 0x90, 40 + 20 + 7).empty());
             EXPECT_TRUE(s.times(2, 0x80, 40 + 20 + 7).empty());
             EXPECT_EQ(s.measure(7, 2)->tot_event, 0);
         }},
        {"a two-column block at the last column pastes only its first column",
         [](ClipScore& s) {
             s.copy(2, 3, 1, 1);
             s.paste_at(12, 1);
         },
         [](ClipScore& s) {
             EXPECT_EQ(s.times(1, 0x90, 40 + 10 + 2), (std::vector<int32_t>{BAR, 11 * BAR}));
             EXPECT_EQ(s.times(1, 0x90, 40 + 10 + 3), (std::vector<int32_t>{2 * BAR}));
             EXPECT_EQ(nombre_colonnes(), 12);
         }},
        {"the music after a block that ends in bass clef keeps its treble clef",
         [](ClipScore& s) {
             s.clef(3, 1, 2);
             s.clef(5, 1, 1);
             s.copy(3, 4, 1, 1);
             s.paste_at(8, 1);
         },
         [](ClipScore& s) {
             EXPECT_EQ(get_clef_start(9, 1), 2);
             CClef* kept = s.measure(10, 1)->get_clef_item(1);
             ASSERT_NE(kept, nullptr);
             EXPECT_EQ(kept->id, 1);
             EXPECT_EQ(get_clef_start(11, 1), 1);
         }},
        {"a text block reports its new column; the target's repeat mark stays, the block's does not",
         [](ClipScore& s) {
             CTextBloc* text = new CTextBloc;
             text->meas = 4;
             s.measure(4, 1)->add(text);
             s.measure(4, 1)->add(new CRepeat);
             CRepeat* target = new CRepeat;
             target->next[1] = 3;
             s.measure(12, 1)->add(target);
             s.copy(4, 4, 1, 1);
             s.paste_at(12, 1);
         },
         [](ClipScore& s) {
             CTextBloc* text = nullptr;
             for (short i = 1; i <= s.measure(12, 1)->total() && !text; i++)
                 text = s.measure(12, 1)->get_textbloc_item(i);
             ASSERT_NE(text, nullptr);
             EXPECT_EQ(text->meas, 12);
             EXPECT_EQ(s.count<CRepeat>(12, 1), 1);
             EXPECT_EQ(s.count<CRepeat>(4, 1), 1);
         }},
        {"a library marker survives a paste within the document, not into another",
         [](ClipScore& s) {
             CLibUse* use = new CLibUse;
             use->libid.add(1);
             for (CArrayInt& t : use->tres) t.add(0);
             s.measure(2, 1)->add(use);
             s.copy(2, 2, 1, 1);
             s.paste_at(5, 1);
             sm.docid = 7;  // as if copied from another document
             s.paste_at(6, 1);
         },
         [](ClipScore& s) {
             EXPECT_EQ(s.count<CLibUse>(5, 1), 1);
             EXPECT_EQ(s.count<CLibUse>(6, 1), 0);
         },
         false},  // reading drops markers of libraries the score does not hold
        {"a wider copy widens its target column on every staff; a wider target keeps its width",
         [](ClipScore& s) {
             for (short p = 1; p <= 3; p++) {
                 s.measure(2, p)->width = 300;
                 s.measure(8, p)->width = 400;
             }
             s.measure(5, 2)->get_note_item(1)->x = 80;
             s.copy(2, 2, 1, 1);
             s.paste_at(5, 1);
             s.paste_at(8, 1);
         },
         [](ClipScore& s) {
             for (short p = 1; p <= 3; p++) {
                 EXPECT_EQ(s.measure(5, p)->width, 300 - 10 + 10);
                 EXPECT_EQ(s.measure(8, p)->width, 400);
             }
             // The widened staves' music follows the width after the measure's front.
             EXPECT_EQ(s.measure(5, 2)->get_note_item(1)->x, 10 + (80 - 10) * 290 / 140);
         }},
        {"a target's key stays where it stood on its front, its accidentals six apart, in a wider column",
         [](ClipScore& s) {
             for (short p = 1; p <= 3; p++) {
                 s.measure(8, p)->front = 40;
                 s.measure(8, p)->width = 400;
             }
             s.key(8, 1, 3);
             s.copy(2, 2, 1, 1);
             s.paste_at(8, 1);
         },
         [](ClipScore& s) {
             CKeySig* k = nullptr;
             for (short i = 1; i <= s.measure(8, 1)->total() && !k; i++) k = s.measure(8, 1)->get_keysig_item(i);
             ASSERT_NE(k, nullptr);
             ASSERT_EQ(k->total(), 3);
             for (short j = 1; j <= 3; j++) EXPECT_EQ(k->x.get(j), 20 + 6 * (j - 1)) << j;
         }},
        {"the clef a block brings opens the target measure, left of the block's first note",
         [](ClipScore& s) {
             s.copy(2, 3, 1, 2);
             s.paste_at(7, 1);
         },
         [](ClipScore& s) {
             for (short p = 1; p <= 2; p++) {
                 CMeasure* m = s.measure(7, p);
                 short clefs = 0;
                 for (short i = 1; i <= m->total(); i++)
                     if (CClef* k = m->get_clef_item(i)) {
                         clefs++;
                         EXPECT_EQ(k->x, m->front) << p;
                         for (short j = 1; j <= m->total(); j++) {
                             CNote* n = m->get_note_item(j);
                             if (!n) continue;
                             EXPECT_LT(k->x, n->x) << p;
                         }
                     }
                 EXPECT_EQ(clefs, 1) << p;
             }
         }},
        {"a pasted measure takes the length of the metre where it lands",
         [](ClipScore& s) {
             s.time(5, 1, 3, 4);
             maj_duree_mesures();
             s.copy(2, 2, 1, 1);
             s.paste_at(6, 1);
         },
         [](ClipScore& s) {
             EXPECT_EQ(s.measure(6, 1)->length, 1440);
             EXPECT_EQ(s.measure(6, 1)->tot_beat, 3);
         }},
        {"note ends are paired on their own channel",
         [](ClipScore& s) {
             // Two notes of one key on two channels: the one on channel 5 ends first.
             s.play(3, 10 * BAR, 100, 1500, 5);
             s.play(3, 10 * BAR + 100, 100, 200, 6);
             s.copy(11, 11, 3, 3);
             s.paste_at(1, 3);
         },
         [](ClipScore& s) {
             Piste* t = s.d->piste[3];
             std::vector<std::pair<int, int32_t>> ends;
             for (short i = 1; i <= t->tot; i++)
                 if (t->event[i].buf[1] == 100 && (t->event[i].buf[0] & 0xF0) == 0x80 && t->event[i].time < BAR * 2)
                     ends.push_back({t->event[i].buf[0] & 0x0F, t->event[i].time});
             EXPECT_EQ(ends, (std::vector<std::pair<int, int32_t>>{{6, 300}, {5, 1500}}));
         }},
        {"a track that fills up during a paste keeps the end of every note it takes",
         [](ClipScore& s) {
             s.copy(5, 6, 1, 1);
             // Controller events in column 12 leave the track room for three events once the
             // paste has taken out the two notes of columns 9 and 10: the first pasted note
             // with its end, and the start of the second without its end.
             constexpr short kFilledTo = 7996;
             for (int32_t k = 0; s.d->piste[1]->tot < kFilledTo; k++) {
                 char volume[3] = {(char)0xB0, 7, (char)(k % 128)};
                 s.d->piste[1] = inserer_dans_piste(11 * BAR + k % BAR, 3, volume, s.d->piste[1]);
             }
             s.paste_at(9, 1);
         },
         [](ClipScore& s) {
             EXPECT_EQ(s.times(1, 0x90, 40 + 10 + 5), (std::vector<int32_t>{4 * BAR, 8 * BAR}));
             EXPECT_EQ(s.times(1, 0x80, 40 + 10 + 5), (std::vector<int32_t>{4 * BAR + 480, 8 * BAR + 480}));
             for (int key = 0; key < 128; key++)
                 EXPECT_EQ(s.times(1, 0x90, key).size(), s.times(1, 0x80, key).size())
                     << "every note struck on the track is released: key " << key;
         }},
        {"erasing without `all` keeps clefs, keys and times; with it keeps only chord symbols",
         [](ClipScore& s) {
             s.clef(2, 1, 2);
             s.key(2, 1, 2);
             s.time(2, 1, 3, 4);
             s.measure(2, 1)->add(new CChordUse);
             s.clef(3, 1, 2);
             s.key(3, 1, 2);
             s.measure(3, 1)->add(new CChordUse);
             s.view.selectionner(2, 2, 1, 1);
             s.view.effacer(0, 0, nullptr);
             s.view.selectionner(3, 3, 1, 1);
             s.view.effacer(1, 0, nullptr);
         },
         [](ClipScore& s) {
             EXPECT_EQ(s.count<CNote>(2, 1), 0);
             EXPECT_EQ(s.count<CClef>(2, 1), 1);
             EXPECT_EQ(s.count<CKeySig>(2, 1), 1);
             EXPECT_EQ(s.count<CTimeSig>(2, 1), 1);
             EXPECT_EQ(s.count<CChordUse>(2, 1), 1);
             EXPECT_EQ(s.measure(3, 1)->total(), 1);
             EXPECT_EQ(s.count<CChordUse>(3, 1), 1);
             EXPECT_TRUE(s.times(1, 0x90, 40 + 10 + 3).empty());
             EXPECT_EQ(s.tonics().size(), 12u);
         }},
        {"erasing, with or without `all`, keeps the repeat marks whose bar lines stay",
         [](ClipScore& s) {
             constexpr short kRepeatBar = 5;
             for (short c : {4, 8}) {
                 CRepeat* back = new CRepeat;
                 back->next[1] = (short)(c - 3);
                 s.measure(c, 1)->insert(back, 1);
                 s.measure(c, 1)->end_bar = kRepeatBar;
             }
             s.view.selectionner(4, 4, 1, 1);
             s.view.effacer(0, 1, nullptr);
             s.view.selectionner(8, 8, 1, 3);
             s.view.effacer(1, 1, nullptr);
         },
         [](ClipScore& s) {
             for (short c : {4, 8}) {
                 SCOPED_TRACE(c);
                 EXPECT_EQ(s.count<CNote>(c, 1), 0);
                 EXPECT_EQ(s.measure(c, 1)->end_bar, 5);
                 ASSERT_EQ(s.count<CRepeat>(c, 1), 1);
                 CRepeat* kept = nullptr;
                 for (short i = 1; i <= s.measure(c, 1)->total() && !kept; i++)
                     kept = s.measure(c, 1)->get_repeat_item(i);
                 ASSERT_NE(kept, nullptr);
                 EXPECT_EQ(kept->next[1], c - 3);
             }
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ClipScore s;
        k.act(s);
        expect_invariants(s.d);
        k.check(s);
        if (k.round_trip) expect_round_trip(s.d);
    }
}

// The pages leave out a band's staves (their tracks play as they stand), which may lie between
// the staves chosen or after them: erasing a block of the music shown leaves the band playing
// in either place; a block of band staves alone is erased.
TEST_F(BlockClipboard, ErasingTheMusicShownLeavesTheBandsStavesPlaying)
{
    struct Row {
        const char* what;
        std::vector<short> band;  // staves whose tracks play as they stand
        short first_p, last_p;  // the block, over column 2
        std::vector<bool> erased;  // staves 1 to 3
    };
    const Row rows[] = {
        {"a band staff between the staves chosen", {2}, 1, 3, {true, false, true}},
        {"a band staff after them", {3}, 1, 3, {true, true, false}},
        {"no band", {}, 1, 3, {true, true, true}},
        {"the band's staff alone", {2}, 2, 2, {false, true, false}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ClipScore s;
        for (short p : r.band) s.d->ins[p].in_roll = 0;
        s.view.selectionner(2, 2, r.first_p, r.last_p);
        s.view.effacer(0, 0, nullptr);
        for (short p = 1; p <= 3; p++) {
            SCOPED_TRACE(p);
            const bool erased = r.erased[(size_t)(p - 1)];
            EXPECT_EQ(s.count<CNote>(2, p), erased ? 0 : 1);
            EXPECT_EQ(s.times(p, 0x90, 40 + 10 * p + 2).empty(), erased);
            EXPECT_EQ(s.times(p, 0x90, 40 + 10 * p + 3).size(), 1u) << "the next column plays on";
        }
    }
}

// A MIDI file opened with its melody and left hand ticked: the pages show staves 1 and 3, and
// leave out the band's staves 2 and 4, whose tracks play as they stand. A block of the music
// shown pasted through the score editor (no last staff) or the play-along view (the last staff
// shown) writes the melody and the left hand and leaves the band's staves playing what they
// played, whether they lie between the staves written or after them; a block of the band's staff
// alone is pasted.
TEST_F(BlockClipboard, PastingOverTheMusicShownLeavesTheBandsStavesPlaying)
{
    constexpr short kStaves = 4, kFrom = 2, kTo = 5;
    constexpr int32_t kAt = (kTo - 1) * BAR;
    struct Row {
        const char* what;
        short first_p, last_p;  // the block copied from column kFrom and pasted at column kTo
        short last_staff;  // the last staff the paste may write on, 0 for the last one
        std::vector<bool> written;  // staves 1 to 4
    };
    const Row rows[] = {
        {"the staves shown in the score editor, a band staff between", 1, 3, 0, {true, false, true, false}},
        {"down to the last staff in the score editor, a band staff after", 1, 4, 0, {true, false, true, false}},
        {"the staves shown in the play-along view", 1, 3, 3, {true, false, true, false}},
        {"the band's staff alone", 2, 2, 0, {false, true, false, false}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ClipScore s(kStaves);
        s.d->ins[2].in_roll = 0;
        s.d->ins[4].in_roll = 0;
        s.copy(kFrom, kFrom, r.first_p, r.last_p);
        s.view.coller_glisser_edit(kTo, r.first_p, 1, r.last_staff);
        expect_invariants(s.d);
        for (short p = 1; p <= kStaves; p++) {
            SCOPED_TRACE(p);
            const bool written = r.written[(size_t)(p - 1)];
            const int copied = 40 + 10 * p + kFrom, own = 40 + 10 * p + kTo;
            const std::vector<int32_t> copied_at = s.times(p, 0x90, copied);
            EXPECT_EQ(std::count(copied_at.begin(), copied_at.end(), kAt), written ? 1 : 0);
            EXPECT_EQ(s.times(p, 0x90, own).empty(), written) << "the staff's own note in the column";
            EXPECT_EQ(s.count<CNote>(kTo, p), 1) << "one note in the column, pasted or kept";
        }
    }
}

TEST_F(BlockClipboard, EmptySelectionOrClipboardDoesNothing)
{
    ClipScore s;
    ASSERT_EQ(save_to(s.d, test_file("before")), 1);
    s.view.selectionner(0, 0, 0, 0);
    s.view.copier();
    EXPECT_EQ(sm.mes, nullptr);
    s.paste_at(3, 1);
    s.view.selectionner(0, 0, 0, 0);
    s.view.effacer(1, 1, nullptr);
    ASSERT_EQ(save_to(s.d, test_file("after")), 1);
    EXPECT_EQ(file_bytes(test_file("after")), file_bytes(test_file("before")));
}

// A measure of the first staff pasted onto another staff brings its own texts, not the chord
// name and style label the band's arrangement writes over the first staff: they would show a
// second time, over the music of the staff above; pasted along the first staff they come too.
// The band's style is in force from the measure whose hidden style block names it until the
// next one: a measure pasted over that measure, or erased without `all`, keeps the block and
// its label unless the pasted measure brings a style of its own, so that the band plays on.
TEST_F(BlockClipboard, TheBandsStyleStaysWhereItBegins)
{
    struct Block {
        const char* text;
        int32_t color;
    };
    const Block pop[] = {{"Pop@Couplet", annotation::StyleBlock}, {"Pop\r\nCouplet", annotation::StyleLabel}};
    const Block bossa[] = {{"Bossa@Bossa A", annotation::StyleBlock}, {"Bossa\r\nBossa A", annotation::StyleLabel}};
    struct Case {
        const char* what;
        bool copied_style;  // column 1, copied, brings the bossa
        std::function<void(ClipScore&)> act;  // on column 3, which holds the pop, its chord and a comment
        std::vector<std::string> texts;  // the texts of column 3 afterwards
    } cases[] = {
        {"a measure without a style pasted over it",
         false,
         [](ClipScore& s) {
             s.copy(1, 1, 1, 1);
             s.paste_at(3, 1);
         },
         {"G", "Pop@Couplet", "Pop\r\nCouplet"}},
        {"a measure with a style of its own pasted over it",
         true,
         [](ClipScore& s) {
             s.copy(1, 1, 1, 1);
             s.paste_at(3, 1);
         },
         {"G", "Bossa@Bossa A", "Bossa\r\nBossa A"}},
        {"its contents erased",
         false,
         [](ClipScore& s) {
             s.view.selectionner(3, 3, 1, 1);
             s.view.effacer(0, 1, nullptr);
         },
         {"Pop@Couplet", "Pop\r\nCouplet"}},
        {"everything erased, its signatures too",
         false,
         [](ClipScore& s) {
             s.view.selectionner(3, 3, 1, 1);
             s.view.effacer(1, 1, nullptr);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClipScore s;
        const auto add = [&s](short column, const char* text, int32_t color) {
            CTextBloc* t = new CTextBloc;
            t->text.set(text);
            t->color = color;
            s.measure(column, 1)->add(t);
        };
        add(1, "G", annotation::Chord);
        if (c.copied_style)
            for (const Block& b : bossa) add(1, b.text, b.color);
        add(3, "D7", annotation::Chord);
        for (const Block& b : pop) add(3, b.text, b.color);
        add(3, "dolce", 0);
        c.act(s);
        std::vector<std::string> texts;
        CMeasure* m = s.measure(3, 1);
        for (short i = 1; i <= m->total(); i++)
            if (CTextBloc* t = m->get_textbloc_item(i)) texts.push_back(t->text.get());
        EXPECT_EQ(texts, c.texts);
        expect_invariants(s.d);
    }
}

// The music after a pasted block keeps the band's style in force there, as it keeps its clef:
// when the block chooses another style, the measure after it takes the one it had.
TEST_F(BlockClipboard, TheMusicAfterAPastedBlockKeepsItsStyle)
{
    struct Choice {
        short column;
        const char* style;  // "style@variation"
    };
    struct Case {
        const char* what;
        std::vector<Choice> choices;
        short copied, pasted_at;  // one column of the first staff
        short after;  // the column after the block
        std::vector<std::string> texts;  // its texts afterwards
    } cases[] = {
        {"the block chooses another style",
         {{1, "Bossa@A"}, {3, "Pop@Refrain"}},
         1,
         5,
         6,
         {"Pop@Refrain", "Pop\r\nRefrain"}},
        {"the block chooses it over the measure that chose the style",
         {{1, "Bossa@A"}, {3, "Pop@Refrain"}},
         1,
         3,
         4,
         {"Pop@Refrain", "Pop\r\nRefrain"}},
        {"the block chooses the same style", {{1, "Pop@Refrain"}, {3, "Pop@Refrain"}}, 1, 5, 6, {}},
        {"the measure after chooses its own",
         {{1, "Bossa@A"}, {3, "Pop@Refrain"}, {6, "Pop@Final"}},
         1,
         5,
         6,
         {"Pop@Final", "Pop\r\nFinal"}},
        {"the block chooses no style", {{1, "Bossa@A"}, {3, "Pop@Refrain"}}, 2, 5, 6, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClipScore s;
        for (const Choice& ch : c.choices) {
            std::string label = ch.style;
            label.replace(label.find('@'), 1, "\r\n");
            for (const auto& [text, color] : {std::pair<std::string, int32_t>{ch.style, annotation::StyleBlock},
                                              std::pair<std::string, int32_t>{label, annotation::StyleLabel}}) {
                CTextBloc* t = new CTextBloc;
                t->text.set(text.c_str());
                t->color = color;
                t->meas = ch.column;
                s.measure(ch.column, 1)->add(t);
            }
        }
        s.copy(c.copied, c.copied, 1, 1);
        s.paste_at(c.pasted_at, 1);
        std::vector<std::string> texts;
        CMeasure* m = s.measure(c.after, 1);
        for (short i = 1; i <= m->total(); i++)
            if (CTextBloc* t = m->get_textbloc_item(i)) {
                texts.push_back(t->text.get());
                EXPECT_EQ(t->meas, c.after);
            }
        EXPECT_EQ(texts, c.texts);
        expect_invariants(s.d);
    }
}

TEST_F(BlockClipboard, TheBandsAnnotationsStayOverTheFirstStaff)
{
    struct Case {
        short staff;  // where column 1 of the first staff is pasted (column 3)
        std::vector<std::string> texts;  // the texts of the measure pasted onto
    } cases[] = {
        {1, {"G", "Bossa@Bossa A", "Bossa\r\nBossa A", "dolce"}},
        {2, {"dolce"}},
        {3, {"dolce"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.staff);
        ClipScore s;
        const struct {
            const char* text;
            int32_t color;
            short y;
        } blocks[] = {{"G", annotation::Chord, -30},
                      {"Bossa@Bossa A", annotation::StyleBlock, -10000},
                      {"Bossa\r\nBossa A", annotation::StyleLabel, -56},
                      {"dolce", 0, 40}};
        for (const auto& b : blocks) {
            CTextBloc* t = new CTextBloc;
            t->text.set(b.text);
            t->color = b.color;
            t->y = b.y;
            s.measure(1, 1)->add(t);
        }
        s.copy(1, 1, 1, 1);
        s.paste_at(3, c.staff);
        std::vector<std::string> texts;
        CMeasure* m = s.measure(3, c.staff);
        for (short i = 1; i <= m->total(); i++)
            if (CTextBloc* t = m->get_textbloc_item(i)) texts.push_back(t->text.get());
        EXPECT_EQ(texts, c.texts);
        expect_invariants(s.d);
    }
}

TEST(PastedPitches, TheAccidentalThatBringsAPitchBack)
{
    const struct {
        const char* what;
        short wanted, natural, accidental;
    } cases[] = {
        {"F sharp on the line of F", 66, 65, 4},
        {"B flat on the line of B", 70, 71, 2},
        {"B natural on the line of B", 71, 71, 3},
        {"a double sharp", 67, 65, 5},
        {"a double flat", 69, 71, 1},
        {"three semitones up: none reaches it", 68, 65, 0},
        {"three semitones down: none reaches it", 62, 65, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(accidental_for_pitch(c.wanted, c.natural), c.accidental);
    }
}

// One treble staff of four columns: G major (one sharp) in columns 1 and 2, C major from
// column 3 on, F major (one flat) in column 4. Heights: 2 the top line (F), 14 the middle line (B).
struct KeyScore : ScoreBuilder {
    KeyScore() : ScoreBuilder(1, 4)
    {
        clef(1, 1, 1);
        key(1, 1, 1);
        key(3, 1, 0);
        key(4, 1, -1);
        maj_param_measures();
        maj_duree_mesures();
        view.init_vue();
        view.id = 1;
        view.sub_id = 1;
        view.typ = 1;
    }
    ~KeyScore() { cancel_internal_clipboard(); }
    // The pitches the notes of column `c` play and the accidentals they show, as the player
    // takes them from the notation.
    std::vector<short> pitches(short c)
    {
        std::vector<short> out;
        CMeasure* m = measure(c, 1);
        m->change_mes_flags(0, 0x02);
        conversion_graphique_midi(c, 1, 1);
        for (short i = 1; i <= m->total(); i++)
            if (CNote* n = m->get_note_item(i)) out.push_back(n->pitch);
        return out;
    }
    std::vector<short> accidentals(short c)
    {
        std::vector<short> out;
        CMeasure* m = measure(c, 1);
        for (short i = 1; i <= m->total(); i++)
            if (CNote* n = m->get_note_item(i)) out.push_back(n->alt);
        return out;
    }
    void copy_paste(short from, short to)
    {
        pitches(from);  // shown and played: its pitches are up to date
        view.selectionner(from, from, 1, 1);
        view.copier();
        view.selectionner(to, to, 1, 1);
        view.coller(nullptr);
    }
    Editeur view;
};

// Notes pasted under another key sound what they sounded where they were copied from: those
// the new key would change show the accidental that keeps their pitch.
TEST_F(BlockClipboard, PastedNotesKeepTheirPitchesUnderAnotherKey)
{
    const struct {
        const char* what;
        short from, to;
        std::vector<short> ys;  // quarter notes of the copied column
        std::vector<short> pitches, accidentals;  // of the column pasted on
    } cases[] = {
        {"F sharp from G major into C major", 1, 3, {2, 14}, {78, 71}, {4, 0}},
        {"the sharp holds for the second F of the measure", 1, 3, {2, 2, 14}, {78, 78, 71}, {4, 0, 0}},
        {"F natural from C major into G major", 3, 2, {2, 14}, {77, 71}, {3, 0}},
        {"B natural from C major into F major", 3, 4, {14, 2}, {71, 77}, {3, 0}},
        {"F sharp and B from G major into F major", 1, 4, {2, 14}, {78, 71}, {4, 3}},
        {"under the same key nothing is added", 1, 2, {2, 14}, {78, 71}, {0, 0}},
        // Voice 1: F and E, half notes; voice 2: a whole D, which the measure then reads second.
        {"two voices from G major into C major", 1, 3, {2, 5, -8}, {78, 74, 76}, {4, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KeyScore s;
        for (short y : c.ys) {
            if (y < 0)
                s.note(c.from, 1, (short)-y, 1, 2);  // a whole note of voice 2
            else if (c.ys.size() == 3 && c.ys[2] < 0)
                s.note(c.from, 1, y, 2);  // half notes of voice 1
            else
                s.note(c.from, 1, y);
        }
        s.copy_paste(c.from, c.to);
        EXPECT_EQ(s.pitches(c.to), c.pitches);
        EXPECT_EQ(s.accidentals(c.to), c.accidentals);
        expect_round_trip(s.d);
    }
}

// Two staves of four columns, treble over bass, whose first column is a staff's opening
// measure: its wide front holds the clef, left of where the other columns' music begins. The
// treble staff's first measure plays E4 G4 B4 A4; the bass staff has a D3 in every column.
struct ClefScore : ScoreBuilder {
    static constexpr short OPENING_FRONT = 50;
    ClefScore() : ScoreBuilder(2, 4)
    {
        for (short p = 1; p <= 2; p++) measure(1, p)->front = OPENING_FRONT;
        clef(1, 1, 1);
        clef(1, 2, 2);
        for (short y : {26, 20, 14, 17}) note(1, 1, y);
        for (short c = 1; c <= 4; c++) note(c, 2, 14);
        maj_param_measures();
        maj_duree_mesures();
        view.init_vue();
        view.id = 1;
        view.sub_id = 1;
        view.typ = 1;
    }
    ~ClefScore() { cancel_internal_clipboard(); }
    // The pitches the player takes from the notation of a measure.
    std::vector<short> pitches(short c, short p)
    {
        std::vector<short> out;
        CMeasure* m = measure(c, p);
        m->change_mes_flags(0, 0x02);
        conversion_graphique_midi(c, p, 1);
        for (short i = 1; i <= m->total(); i++)
            if (CNote* n = m->get_note_item(i)) out.push_back(n->pitch);
        return out;
    }
    Editeur view;
};

// A measure copied from under one clef and pasted on a staff of another brings its clef: its
// notes play what they show under that clef, which stays in force to the measure's end.
TEST_F(BlockClipboard, PastedMeasuresPlayUnderTheClefTheyBring)
{
    const struct {
        const char* what;
        short from_last, to;  // columns copied from 1 on staff 1, pasted on staff 2 at `to`
    } cases[] = {
        {"the opening measure onto the bass staff's second column", 1, 2},
        {"the opening measure onto the bass staff's last column", 1, 4},
        {"two measures onto the bass staff's second column", 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClefScore s;
        const std::vector<short> played = s.pitches(1, 1);
        ASSERT_EQ(played, (std::vector<short>{64, 67, 71, 69}));
        s.view.selectionner(1, c.from_last, 1, 1);
        s.view.copier();
        s.view.selectionner(c.to, c.to, 2, 2);
        s.view.coller(nullptr);
        EXPECT_EQ(s.pitches(c.to, 2), played);
        short clef = 0;
        CKeySig* key = nullptr;
        CTimeSig* time = nullptr;
        en_vigueur_apres(s.measure(c.to, 2), &clef, &key, &time);
        EXPECT_EQ(clef, 1) << "the treble clef is in force at the pasted measure's end";
        const short after = (short)(c.to + c.from_last);
        if (after <= 4) {
            EXPECT_EQ(s.pitches(after, 2), (std::vector<short>{50})) << "the music after the block keeps its bass clef";
        }
        expect_round_trip(s.d);
    }
}

// A measure that opens with a clef of its own keeps that one clef when a block is pasted just
// before it, whatever clef the block ends with: its music shows and plays as it did.
TEST_F(BlockClipboard, TheMeasureAfterABlockKeepsItsOwnOpeningClef)
{
    const struct {
        const char* what;
        short from_column, from_staff;  // the measure pasted on the bass staff's first column
    } cases[] = {
        {"a block in treble clef", 1, 1},
        {"a block in bass clef", 3, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClefScore s;
        const std::vector<short> played = s.pitches(1, 1);
        // The bass staff's second column becomes the treble measure, with its clef.
        s.view.selectionner(1, 1, 1, 1);
        s.view.copier();
        s.view.selectionner(2, 2, 2, 2);
        s.view.coller(nullptr);
        s.view.selectionner(c.from_column, c.from_column, c.from_staff, c.from_staff);
        s.view.copier();
        s.view.selectionner(1, 1, 2, 2);
        s.view.coller(nullptr);
        std::vector<short> opening;
        CMeasure* m = s.measure(2, 2);
        for (short i = 1; i <= m->total(); i++)
            if (CClef* k = m->get_clef_item(i); k && k->type == 1) opening.push_back(k->id);
        EXPECT_EQ(opening, (std::vector<short>{1}));
        EXPECT_EQ(s.pitches(2, 2), played);
        expect_round_trip(s.d);
    }
}

class BlockClipboardUndo : public BlockClipboard {
protected:
    UndoRecording recording;
};

// Dragging a two-column block to column 3 four times pastes at 3, 5, 7 and 9, each copy its own
// undo level; undoing them all gives back the score as it was.
TEST_F(BlockClipboardUndo, DraggedCopiesAreUndoneOneByOne)
{
    ClipScore s;
    CUndoManager* undo = s.d->sub_doc[1].undo;
    ASSERT_EQ(save_to(s.d, test_file("before")), 1);
    const std::string before = file_bytes(test_file("before"));
    s.copy(1, 2, 1, 3);
    const short levels = undo->total();
    s.view.coller_glisser_edit(3, 1, 4);
    EXPECT_EQ(undo->total(), levels + 4);
    EXPECT_EQ(s.tonics(), (std::vector<short>{1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 11, 12}));
    EXPECT_EQ(s.times(1, 0x90, 51), (std::vector<int32_t>{0, 2 * BAR, 4 * BAR, 6 * BAR, 8 * BAR}));
    EXPECT_TRUE(s.view.selection_vide());
    expect_invariants(s.d);
    for (short i = 0; i < 4; i++) {
        EXPECT_EQ(undo->get(undo->level)->opid, 0x43);
        ASSERT_EQ(annuler_niveau(undo), 1);
    }
    ASSERT_EQ(save_to(s.d, test_file("undone")), 1);
    EXPECT_EQ(file_bytes(test_file("undone")), before);
    // Near the end of the score the copies stop with it.
    s.view.coller_glisser_edit(10, 1, 4);
    EXPECT_EQ(undo->total(), levels + 2);
}

// A block choosing another style pasted before a measure that then takes the style it had is
// undone with that measure's choice.
TEST_F(BlockClipboardUndo, TheStyleHandedOnAfterAPasteIsUndoneWithIt)
{
    ClipScore s;
    for (const auto& [column, text, color] :
         {std::tuple<short, const char*, int32_t>{1, "Bossa@A", annotation::StyleBlock},
          std::tuple<short, const char*, int32_t>{3, "Pop@Refrain", annotation::StyleBlock}}) {
        CTextBloc* t = new CTextBloc;
        t->text.set(text);
        t->color = color;
        t->meas = column;
        s.measure(column, 1)->add(t);
    }
    CUndoManager* undo = s.d->sub_doc[1].undo;
    ASSERT_EQ(save_to(s.d, test_file("before")), 1);
    s.copy(1, 1, 1, 1);
    s.view.coller_glisser_edit(5, 1, 1);
    ASSERT_EQ(s.measure(6, 1)->get_textbloc_item(s.measure(6, 1)->total()) != nullptr, true);
    ASSERT_EQ(annuler_niveau(undo), 1);
    ASSERT_EQ(save_to(s.d, test_file("undone")), 1);
    EXPECT_EQ(file_bytes(test_file("undone")), file_bytes(test_file("before")));
}

TEST_F(BlockClipboardUndo, ErasingIsOneLevelThatUndoes)
{
    ClipScore s;
    CUndoManager* undo = s.d->sub_doc[1].undo;
    ASSERT_EQ(save_to(s.d, test_file("before")), 1);
    s.view.selectionner(4, 8, 1, 3);
    s.view.effacer_editeur(1);
    EXPECT_TRUE(s.view.selection_vide());
    EXPECT_EQ(s.tonics(), (std::vector<short>{1, 2, 3, 9, 10, 11, 12}));
    EXPECT_EQ(undo->get(undo->level)->opid, 0x45);
    ASSERT_EQ(annuler_niveau(undo), 1);
    ASSERT_EQ(save_to(s.d, test_file("undone")), 1);
    EXPECT_EQ(file_bytes(test_file("undone")), file_bytes(test_file("before")));
}

}  // namespace

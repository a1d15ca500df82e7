// Track event lists: insertion, growth, note pairs, clearing and cutting measures, sorting and
// linking to measures.
#include "score/Piste.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/CApplication.h"
#include "score/ScoreBuilder.h"

namespace {

// A document of one staff with the given measure lengths and an empty track.
class OneStaff {
public:
    // Builds a one-staff score, then replaces its track with an empty one of the wanted room.
    // Lengths of 1920 each put measure 2 at times 1920 to 3839 and measure 3 from 3840, which the
    // tests below count on.
    explicit OneStaff(std::vector<int32_t> lengths, short room = PISTE_NEW_ROOM)
        : score(1, static_cast<short>(lengths.size()))
    {
        for (size_t k = 1; k <= lengths.size(); k++) measure(static_cast<short>(k))->length = lengths[k - 1];
        // The builder's own track is released first, since the next line overwrites the only
        // pointer to it.
        detruire_piste(score.d->piste[1]);
        score.d->piste[1] = creer_piste(room);
    }
    // Looked up at each call, because growth can replace the track and leave an older pointer
    // dangling.
    Piste* track() { return score.d->piste[1]; }
    CMeasure* measure(short k) { return score.measure(k, 1); }
    // The message length follows from the data given: status alone is 1 byte, one data byte makes
    // 2, two make 3. A failed assertion leaves only this method, not the test that called it.
    void add(int32_t time, int s, int d1 = -1, int d2 = -1)
    {
        char b[4] = {static_cast<char>(s), static_cast<char>(d1), static_cast<char>(d2), 0};
        short len = d1 < 0 ? 1 : d2 < 0 ? 2 : 3;
        ASSERT_EQ(send_piste(1, time, len, b), 1);
    }
    // Internal events carry a kind below 0x80 where MIDI events have their status, and always have
    // length 4.
    void add_internal(int32_t time, int kind)
    {
        char b[4] = {static_cast<char>(kind), 0, 1, 0};
        ASSERT_EQ(send_piste(1, time, 4, b), 1);
    }
    // Each event as time and status (or internal kind).
    std::vector<std::pair<int32_t, int>> events()
    {
        std::vector<std::pair<int32_t, int>> out;
        // Events are stored from index 1 to tot. The first byte compares equal to values such as
        // 0x90, so it is held unsigned.
        for (short i = 1; i <= track()->tot; i++) out.push_back({track()->event[i].time, track()->event[i].buf[0]});
        return out;
    }

private:
    ScoreBuilder score;
};

using Events = std::vector<std::pair<int32_t, int>>;

}  // namespace

TEST(Piste, InsertionOrderPaddingAndInternalEvents)
{
    Piste* t = creer_piste(PISTE_NEW_ROOM);
    char a[4] = {static_cast<char>(0x90), 60, 100, 0};
    char b[4] = {static_cast<char>(0xC0), 5, 0, 0};
    char tempo[4] = {1, 0, 120, 7};
    // Insertion may move the track when it grows, so its result must replace the old pointer every
    // time.
    t = inserer_dans_piste(100, 3, a, t);
    t = inserer_dans_piste(100, 2, b, t);
    t = inserer_dans_piste(100, 4, tempo, t);
    t = inserer_dans_piste(10, 3, a, t);
    ASSERT_EQ(t->tot, 4);
    EXPECT_EQ(t->event[1].time, 10) << "earlier than all goes first";
    EXPECT_EQ(t->event[2].buf[0], 0x90) << "equal times keep their insertion order";
    EXPECT_EQ(t->event[3].buf[0], 0xC0);
    // Only two bytes were passed, so the last two are filled with 0xFF instead of the zeros that b
    // holds there.
    EXPECT_EQ(t->event[3].buf[2], 0xFF);
    EXPECT_EQ(t->event[3].buf[3], 0xFF);
    EXPECT_EQ(t->event[4].buf[3], 7) << "an internal event keeps its four bytes";
    EXPECT_TRUE(is_note_on(&t->event[2], 60));
    EXPECT_FALSE(is_note_on(&t->event[2], 61));
    EXPECT_FALSE(is_note_on(&t->event[4], -1));
    // This track belongs to no document, so the test has to free it.
    detruire_piste(t);
}

TEST(Piste, GrowthAndCapacity)
{
    // A full track gains 2000 places by insertion and 1000 by sending: 1000 becomes 3000 or 2000.
    // Both stop at 7997, so a room of 7000 grows by 997 either way.
    struct Case {
        short room, fill;
        bool by_send;
        short expected_max;
    } cases[] = {
        {1000, 1000, false, 3000}, {1000, 1000, true, 2000}, {7000, 7000, false, 7997}, {7000, 7000, true, 7997}};
    for (auto& c : cases) {
        OneStaff s({1920}, c.room);
        for (short i = 0; i < c.fill; i++) s.add(i, 0x90, 60, 1);
        // Put in before the growth, to show that the lists kept beside the events are carried
        // over.
        s.track()->arp_start.add(42);
        char m[4] = {static_cast<char>(0x80), 60, 0, 0};
        if (c.by_send) {
            // Sending stores a grown track in the document itself; the insertion below returns it
            // and leaves storing to the caller.
            send_piste(1, 99999, 3, m);
        } else {
            doc->piste[1] = inserer_dans_piste(99999, 3, m, doc->piste[1]);
        }
        EXPECT_EQ(s.track()->max, c.expected_max);
        EXPECT_EQ(s.track()->tot, c.fill + 1);
        // The loop gave event i + 1 the time i, and 99999 sorts after them all, so the last filled
        // event still has time fill - 1.
        EXPECT_EQ(s.track()->event[c.fill].time, c.fill - 1) << "the events move with the track";
        EXPECT_EQ(s.track()->arp_start.get(1), 42) << "the working lists move too";
    }
}

TEST(Piste, FullTrackRefusesAndTellsTheUserOnce)
{
    short warnings = application->shown.warnings;
    OneStaff s({1920}, PISTE_MAX_EVENTS);
    for (short i = 0; i < 7995; i++) s.add(i, 0x90, 60, 1);
    char m[4] = {static_cast<char>(0x80), 60, 0, 0};
    // Sending accepts 7995 events and refuses the next. The second refusal adds no warning.
    EXPECT_EQ(send_piste(1, 8000, 3, m), 0);
    EXPECT_EQ(send_piste(1, 8001, 3, m), 0);
    EXPECT_EQ(application->shown.warnings, warnings + 1);
    EXPECT_NE(std::strstr(application->shown.last_warning.get(), "pleine"), nullptr);
    // Insertion has two places more than sending: the first two calls bring 7995 to 7997 and the
    // third stores nothing.
    doc->piste[1] = inserer_dans_piste(8000, 3, m, doc->piste[1]);
    doc->piste[1] = inserer_dans_piste(8000, 3, m, doc->piste[1]);
    doc->piste[1] = inserer_dans_piste(8000, 3, m, doc->piste[1]);
    EXPECT_EQ(s.track()->tot, 7997) << "insertion still stores up to 7,997";
}

TEST(Piste, ClearingNotesKeepsEndsOfEarlierNotes)
{
    OneStaff s({1920, 1920, 1920});
    s.add(100, 0x90, 62, 90);  // measure 1, ends in measure 2
    s.add(2000, 0x80, 62, 0);
    s.add(2100, 0x90, 60, 90);  // measure 2, ends in measure 3
    s.add(2200, 0xB0, 7, 100);
    s.add_internal(2300, 2);  // a lyric
    s.add_internal(2400, 1);  // a tempo change
    s.add(4000, 0x90, 60, 0);  // Note On with velocity 0 ends note 60
    // Takes the note at 2100 with its end at 4000, although that lies in measure 3, and the lyric.
    // The end at 2000 stays because its note began in measure 1; the controller and the tempo are
    // not notes.
    nettoyer_piste_notes(1, 2, 2);
    EXPECT_EQ(s.events(), (Events{{100, 0x90}, {2000, 0x80}, {2200, 0xB0}, {2400, 1}}));
    // With notes 0 and others 1, the controller and the tempo go, while the Note Off at 2000
    // counts as part of a note and stays.
    effacer_piste_entre(1, 2, 2, 0, 1);
    EXPECT_EQ(s.events(), (Events{{100, 0x90}, {2000, 0x80}}));
    effacer_piste_entre(1, 1, 4, 1, 1);
    EXPECT_EQ(s.events().size(), 2u) << "a measure number past the staff does nothing";
}

// Each note cleared from a span takes the first end of its pitch after it that no earlier note
// took, inside the span or after it; ends that no cleared note owns stay.
TEST(Piste, ClearedNotesTakeTheirOwnEnds)
{
    // In the first case the note at 1950 takes the end at 2100 and the one at 2000 takes 4000,
    // past the span. The end at 4100 belongs to neither and stays. The third case shows the split
    // of internal events: kind 1 goes with the others, kind 2 with the notes.
    struct Case {
        const char* what;
        short notes, others;
        Events track, left;
    } cases[] = {
        {"two notes of one pitch overlap, the second ends after the span",
         1,
         0,
         {{1950, 0x90}, {2000, 0x90}, {2100, 0x80}, {3000, 0xB0}, {4000, 0x80}, {4100, 0x80}},
         {{3000, 0xB0}, {4100, 0x80}}},
        {"an end before the span stays, the note after it goes with its end",
         1,
         0,
         {{100, 0x90}, {2000, 0x80}, {2050, 0x90}, {2060, 0x80}},
         {{100, 0x90}, {2000, 0x80}}},
        {"only the others: notes and their ends stay",
         0,
         1,
         {{2000, 0x90}, {2010, 0xB0}, {2020, 0x80}, {2030, 1}, {2040, 2}},
         {{2000, 0x90}, {2020, 0x80}, {2040, 2}}},
        {"notes and others: a Note On of velocity 0 ends a note",
         1,
         1,
         {{1920, 0x90}, {1930, 0x90}, {1940, 0xC0}, {2000, 0x90}, {2500, 0x80}, {5000, 0x80}},
         {{5000, 0x80}}},
    };
    for (const Case& c : cases) {
        OneStaff s({1920, 1920, 1920});
        for (auto [time, status] : c.track) {
            // The status decides the form: below 0x80 internal, 0xC0 with one data byte, the rest
            // with two. All notes have pitch 60, so they compete for the same ends.
            if (status < 0x80)
                s.add_internal(time, status);
            else if (status == 0xC0)
                s.add(time, status, 5);
            else
                s.add(time, status, 60, status == 0x80 ? 0 : 90);
        }
        // The last case's Note On at 2000 has velocity 0.
        if (c.notes && c.others) s.track()->event[4].buf[2] = 0;
        // In the last case the silent Note On at 2000 ends the note from 1920 and 2500 ends the
        // one from 1930, so only the unowned end at 5000 is left.
        effacer_piste_entre(1, 2, 2, c.notes, c.others);
        EXPECT_EQ(s.events(), c.left) << c.what;
    }
}

TEST(Piste, CuttingMeasuresMovesLaterEvents)
{
    OneStaff s({1920, 1920, 1920});
    s.add(1000, 0x90, 64, 90);  // begins before the cut, ends inside it
    s.add(2000, 0x90, 60, 90);
    s.add(2500, 0x80, 64, 0);
    s.add(3000, 0xB0, 7, 100);
    s.add(3100, 0x80, 60, 0);
    s.add(3840, 0x90, 67, 90);
    s.add(4000, 0x80, 67, 0);
    // The cut covers 1920 to 3839. The note at 2000 goes with its end and the controller, and
    // events from 3840 on move back by 1920, so 4000 becomes 2080.
    supprimer_piste_entre(1, 2, 2);
    // The end at 2500 is pulled to the cut point 1920 so that the note from 1000 does not hang; it
    // stands before the Note On that moves to the same time.
    EXPECT_EQ(s.events(), (Events{{1000, 0x90}, {1920, 0x80}, {1920, 0x90}, {2080, 0x80}}));
}

TEST(Piste, SortingIsStable)
{
    OneStaff s({1920});
    s.add(50, 0xC0, 1);
    s.add(60, 0x80, 60, 0);
    s.add(70, 0x90, 60, 9);
    // Usable after the later add only as long as that does not make the track grow.
    Piste* t = s.track();
    // Times are written directly, past the ordered insertion, to give the sort a track that is out
    // of order.
    t->event[1].time = 50;
    t->event[2].time = 30;
    t->event[3].time = 10;
    s.add(20, 0xB0, 1, 1);  // lands before 50 (the search runs from the end)
    trier_piste(1);
    EXPECT_EQ(s.events(), (Events{{10, 0x90}, {20, 0xB0}, {30, 0x80}, {50, 0xC0}}));
    t->event[2].time = 10;  // a Note Off and a Note On of the same tick keep their order
    trier_piste(1);
    // Events 1 and 2 share time 10, and 0x90 stays ahead of 0xB0 because it already stood there.
    EXPECT_EQ(s.events(), (Events{{10, 0x90}, {10, 0xB0}, {30, 0x80}, {50, 0xC0}}));
}

TEST(Piste, LinkingToMeasures)
{
    OneStaff s({1920, 1920, 960});
    s.add(0, 0x90, 60, 1);
    // 1919 is the last tick of measure 1; 1920 would belong to measure 2.
    s.add(1919, 0x80, 60, 0);
    s.add(4000, 0x90, 62, 1);  // past the last measure's end: counted in it
    s.add(9000, 0x80, 62, 0);
    EXPECT_EQ(maj_rel_piste_mesures(1), 3);
    EXPECT_EQ(maj_rel_piste_mesures(2), 0) << "no such staff";
    EXPECT_EQ(s.measure(1)->first_event, 1);
    EXPECT_EQ(s.measure(1)->tot_event, 2);
    // A measure without events has first event 0, which is no valid index since events count from
    // 1.
    EXPECT_EQ(s.measure(2)->first_event, 0);
    EXPECT_EQ(s.measure(2)->tot_event, 0);
    // Measure 3 runs from 3840 to 4799. The event at 9000 lies beyond it but is still counted
    // there, so events 3 and 4 give a first of 3 and a total of 2.
    EXPECT_EQ(s.measure(3)->first_event, 3);
    EXPECT_EQ(s.measure(3)->tot_event, 2);
}

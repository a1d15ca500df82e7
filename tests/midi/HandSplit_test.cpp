#include "midi/HandSplit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "score/Piste.h"

namespace {

// Notes one after the other, each `length` ticks, from `start`.
std::vector<HandNote> line(std::vector<short> pitches, int32_t start = 0, int32_t length = 480)
{
    std::vector<HandNote> out;
    for (short p : pitches) {
        out.push_back({p, start, start + length});
        start += length;
    }
    return out;
}

std::vector<HandNote> both(std::vector<HandNote> a, const std::vector<HandNote>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Whether the notes are a part for two hands about middle C.
TEST(HandSplit, TwoHandsPlayTogetherOverMoreThanOneStaffHolds)
{
    const std::vector<HandNote> melody = line({72, 74, 76, 77, 79, 81, 79, 76});
    const std::vector<HandNote> bass = line({36, 43, 48, 43}, 0, 960);  // half notes under it
    struct Case {
        const char* what;
        std::vector<HandNote> notes;
        short split;
        bool two_hands;
    } cases[] = {
        {"a melody over a bass line", both(melody, bass), 60, true},
        {"chords in both hands", both(line({36, 40, 43}, 0, 1920), line({72, 76, 79}, 0, 1920)), 60, true},
        {"the melody alone", melody, 60, false},
        {"the bass alone", bass, 60, false},
        {"nothing", {}, 60, false},
        {"one line over four octaves, a note at a time", line({36, 48, 60, 72, 84, 72, 60, 48}), 60, false},
        {"hands in turn, never together", both(line({36, 40, 43, 48}), line({72, 76, 79, 84}, 1920)), 60, false},
        {"a treble part down to G below middle C", both(line({55, 59, 62}, 0, 1920), line({76, 79, 84}, 0, 1920)), 60,
         false},
        {"a bass part up to F above middle C", both(line({31, 36, 43}, 0, 1920), line({60, 64, 65}, 0, 1920)), 60,
         false},
        {"F below and G above: no staff holds both", both(line({53, 53, 53}, 0, 1920), line({67, 67, 67}, 0, 1920)), 60,
         true},
        {"together once in eight low notes", both(line({36, 38, 40, 41, 43, 45, 47, 48}), line({76}, 0, 480)), 60,
         false},
        {"together twice in eight low notes", both(line({36, 38, 40, 41, 43, 45, 47, 48}), line({76}, 0, 960)), 60,
         true},
        {"a note ending as the other starts is not together", both(line({36}, 0, 480), line({76}, 480, 480)), 60,
         false},
        {"no split pitch between them", both(melody, bass), 0, false},
    };
    for (const Case& c : cases) EXPECT_EQ(spans_both_hands(c.notes, c.split), c.two_hands) << c.what;
}

// A track's notes: each Note On ends at the Note Off that ends the earliest sounding note of its
// channel and pitch; a note never ended is left out, and other events are no notes.
TEST(HandSplit, TrackNotesPairEachStrikeWithItsRelease)
{
    Piste* t = creer_piste(100);
    struct Event {
        int32_t time;
        unsigned char b0, b1, b2, b3;
    } events[] = {
        {0, 0x90, 60, 100, 0xFF},   {0, 0x91, 60, 100, 0xFF},  // the same pitch on two channels
        {240, 0x90, 60, 90, 0xFF},  // struck again while it sounds
        {480, 0x80, 60, 0, 0xFF},   {600, 0x90, 60, 0, 0xFF},  // the first, then the second ends
        {720, 0x81, 60, 0, 0xFF},   {0, 1, 0, 120, 0},  // a tempo change is no note
        {960, 0x90, 64, 100, 0xFF},  // never released
    };
    for (const Event& e : events) {
        char b[4] = {(char)e.b0, (char)e.b1, (char)e.b2, (char)e.b3};
        t = inserer_dans_piste(e.time, e.b3 == 0xFF ? 3 : 4, b, t);
    }
    std::vector<std::string> got;
    for (const HandNote& n : notes_of_track(t))
        got.push_back(std::to_string(n.pitch) + " " + std::to_string(n.start) + "-" + std::to_string(n.end));
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"60 0-480", "60 0-720", "60 240-600"}));
    detruire_piste(t);
}

}  // namespace

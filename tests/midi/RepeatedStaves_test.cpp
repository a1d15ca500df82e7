// Staves whose track repeats their notation, as the variations of older library scores hold
// their second staff: found as the score opens and made parts played from their notation; every
// other staff, whatever its track plays beside its notes, is left as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "midi/RepeatedStaves.h"
#include "midi/TrackTransfer.h"
#include "RenderFixture.h"

namespace {

using Lines = std::vector<std::string>;

// Staves count from 1 here: this number indexes both piste and ins, and ins[1] is the melody's
// staff.
constexpr short kSecond = 2;

// A controller of the track (a volume), which no mending takes out.
void add_volume(Document* d, short staff)
{
    // Controller 7 with value 90, at tick 0: the line "0: B0 07 5A" expected of a mended track is
    // this event.
    char volume[3] = {(char)0xB0, 7, 90};
    // The call's result replaces the track pointer, so a pointer read from piste before an
    // insertion must not be used after it.
    d->piste[staff] = inserer_dans_piste(0, 3, volume, d->piste[staff]);
}

// Puts one sounded note into the track as two events, a note-on at tick on and a note-off at tick
// off, both on the first channel. The staff's notation is not touched.
void add_note(Document* d, short staff, int32_t on, int32_t off, short key)
{
    char b_on[3] = {(char)0x90, (char)key, 64};
    char b_off[3] = {(char)0x80, (char)key, 64};
    d->piste[staff] = inserer_dans_piste(on, 3, b_on, d->piste[staff]);
    d->piste[staff] = inserer_dans_piste(off, 3, b_off, d->piste[staff]);
}

// A melody on staff 1 and a bass line on staff 2 (bass clef), two measures of 4/4, with the
// band's staves; each staff's track as the case makes it.
struct Case {
    const char* what;
    // A plain function pointer, so the lambdas below capture nothing and reach the score only
    // through the builder they are given.
    void (*build)(ScoreBuilder&);
    bool mended;  // staff 2 becomes a part played from its notation
};

// Writes the notation only; the track stays as it was until a case fills it. The notes begin at
// ticks 0, 960 and 1920 with keys 43, 50 and 43, which the cases below match or miss on purpose.
void bass_line(ScoreBuilder& s)
{
    s.clef(1, kSecond, 2);
    s.note(1, kSecond, 26, 2);  // G2 then D3, halves
    s.note(1, kSecond, 14, 2);
    s.note(2, kSecond, 26, 1);  // G2, whole
}

// Each build runs on a score whose second staff already has the volume event in its track and a
// color of 255.
const Case kCases[] = {
    {"the track holds the staff's notes, as older library scores put them there",
     [](ScoreBuilder& s) {
         bass_line(s);
         transfert_mesures_piste(1, 2, kSecond);
     },
     true},
    {"the same notes in another order and on another channel",
     [](ScoreBuilder& s) {
         bass_line(s);
         add_note(s.d, kSecond, 1920, 3840, 43);
         add_note(s.d, kSecond, 960, 1920, 50);
         add_note(s.d, kSecond, 0, 960, 43);
         // The mask 0xE0 lets through both note-offs (0x80) and note-ons (0x90), which become 0x81
         // and 0x91. The volume's 0xB0 gives 0xA0 and keeps its channel, as the expected line
         // needs. Events count from 1 to tot.
         for (short i = 1; i <= s.d->piste[kSecond]->tot; i++)
             if ((s.d->piste[kSecond]->event[i].buf[0] & 0xE0) == 0x80) s.d->piste[kSecond]->event[i].buf[0] |= 0x01;
     },
     true},
    {"a half tied over the bar line: the track begins it once",
     [](ScoreBuilder& s) {
         s.clef(1, kSecond, 2);
         s.rest(1, kSecond, 2);
         // Flags 1 and 2 tie the two notes into one sound that begins at tick 960; the second note
         // begins nothing at 1920.
         s.note(1, kSecond, 26, 2)->flags |= 1;
         s.note(2, kSecond, 26, 1)->flags |= 2;
         transfert_mesures_piste(1, 2, kSecond);
     },
     true},
    {"the track plays a band part beside the notation",
     [](ScoreBuilder& s) {
         bass_line(s);
         // These notes begin at the very ticks of the bass line, 0, 960 and 1920, so only their
         // key, 36, tells them from the notation.
         add_note(s.d, kSecond, 0, 480, 36);
         add_note(s.d, kSecond, 960, 1440, 36);
         add_note(s.d, kSecond, 1920, 2400, 36);
     },
     false},
    {"the track repeats all of the notation but one note",
     [](ScoreBuilder& s) {
         bass_line(s);
         // The note missing from the track is the G2 that begins at tick 1920.
         add_note(s.d, kSecond, 0, 960, 43);
         add_note(s.d, kSecond, 960, 1920, 50);
     },
     false},
    {"the track repeats the notation and plays one note more",
     [](ScoreBuilder& s) {
         bass_line(s);
         transfert_mesures_piste(1, 2, kSecond);
         add_note(s.d, kSecond, 3000, 3200, 55);
     },
     false},
    {"the track plays a note of the notation a beat late",
     [](ScoreBuilder& s) {
         bass_line(s);
         add_note(s.d, kSecond, 0, 960, 43);
         // The D3 begins at 1440 instead of 960 but still ends at 1920, so only its beginning
         // differs from the notation.
         add_note(s.d, kSecond, 1440, 1920, 50);
         add_note(s.d, kSecond, 1920, 3840, 43);
     },
     false},
    {"a band track on a staff without notes", [](ScoreBuilder& s) { add_note(s.d, kSecond, 0, 960, 43); }, false},
    {"notes shown and a track without notes", [](ScoreBuilder& s) { bass_line(s); }, false},
    {"a part already played from its notation, its track made from its notes",
     [](ScoreBuilder& s) {
         bass_line(s);
         transfert_mesures_piste(1, 2, kSecond);
         // Both low bits are already set, as on a mended staff, so nothing is counted as mended
         // and the color must stay 255.
         s.d->ins[kSecond].in_roll = 3;
         s.d->ins[kSecond].color = 255;
     },
     false},
    {"a percussion staff, whose track's keys are mapped",
     [](ScoreBuilder& s) {
         bass_line(s);
         s.d->ins[kSecond].percu = 1;
         // Each key maps to itself, so the mapping changes no key and percu is what sets this case
         // apart from the first one.
         for (short i = 0; i < 128; i++) s.d->ins[kSecond].map[i] = (unsigned char)i;
         transfert_mesures_piste(1, 2, kSecond);
     },
     false},
};

TEST(RepeatedStaves, AStaffWhoseTrackRepeatsItsNotationIsPlayedFromItsNotationAlone)
{
    for (const Case& c : kCases) {
        ScoreBuilder score(4, 2);
        score.band_staves();
        // Starts away from 0, so that the 0 expected after mending shows a real change.
        score.d->ins[kSecond].color = 255;
        score.d->ins[kSecond].velocity = 64;
        score.note(1, 1, 14);
        add_volume(score.d, kSecond);
        c.build(score);
        // Taken after the build, because some cases change the staff's settings themselves; what
        // is compared is the effect of the call alone.
        const Ins before = score.d->ins[kSecond];
        const Lines track_before = render_test::events(score.d->piste[kSecond]);

        // The call returns how many staves it mended: at most the second one here, since no case
        // gives another staff a track that repeats its notes.
        EXPECT_EQ(play_repeated_staves_from_notation(score.d), c.mended ? 1 : 0) << c.what;
        const Ins& after = score.d->ins[kSecond];
        const Lines track = render_test::events(score.d->piste[kSecond]);
        if (c.mended) {
            // Only the two low bits are checked on a mended staff, whereas an unmended one must
            // keep the whole value.
            EXPECT_EQ(after.in_roll & 3, 3) << c.what;
            EXPECT_EQ(after.color, 0) << c.what << ": Start plays it with the band";
            EXPECT_EQ(track, (Lines{"0: B0 07 5A"})) << c.what << ": the track keeps what is not a note";
        } else {
            EXPECT_EQ(after.in_roll, before.in_roll) << c.what;
            EXPECT_EQ(after.color, before.color) << c.what;
            EXPECT_EQ(track, track_before) << c.what;
        }
        // Staff 1 (played from its notation) and the band's empty staves are never changed.
        EXPECT_EQ(score.d->ins[1].in_roll, 3) << c.what;
        EXPECT_EQ(score.d->ins[3].in_roll, 0) << c.what;
    }
}

// Checks the comparison by itself, on lists of tick and key. Order does not matter but repeats
// count: {0, 43} twice against {0, 43} and {960, 50} has equal lengths and still fails. Two empty
// lists are no repetition, so a staff with neither notes nor track notes does not qualify.
TEST(RepeatedStaves, ATrackRepeatsTheNotationWhenItBeginsTheSameNotesAtTheSameTicks)
{
    using Notes = std::vector<SoundedNote>;
    const struct {
        const char* what;
        Notes notation, track;
        bool repeats;
    } cases[] = {
        {"the same notes", {{0, 43}, {960, 50}}, {{0, 43}, {960, 50}}, true},
        {"the same notes in another order", {{0, 43}, {0, 55}, {960, 50}}, {{960, 50}, {0, 55}, {0, 43}}, true},
        {"a note struck twice at once in both", {{0, 43}, {0, 43}}, {{0, 43}, {0, 43}}, true},
        {"a note struck twice in the notation, once in the track", {{0, 43}, {0, 43}}, {{0, 43}, {960, 50}}, false},
        {"another key", {{0, 43}}, {{0, 44}}, false},
        {"another tick", {{0, 43}}, {{1, 43}}, false},
        {"a note fewer in the track", {{0, 43}, {960, 50}}, {{0, 43}}, false},
        {"a note more in the track", {{0, 43}}, {{0, 43}, {960, 50}}, false},
        {"no notes at all", {}, {}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(track_repeats_notation(c.notation, c.track), c.repeats) << c.what;
}

}  // namespace

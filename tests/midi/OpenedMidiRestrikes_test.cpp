// A MIDI file whose notes of one pitch overlap (a key struck again before its release, or a
// release that comes after the next strike) opens with each stroke written where it was played:
// a note carried over the bar line is tied only up to the next stroke of its key, and the part
// it holds after the bar is written there, never a tie into an empty measure nor a second,
// tied copy of the note struck on the downbeat.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OpeningMidiScore.h"
#include "SmfBuilder.h"
#include "midi/TranscriptionList.h"
#include "score/CMeasure.h"
#include "score/CNote.h"
#include "score/Piste.h"
#include "score/ScoreItems.h"

namespace {

// The notes of a measure as "pitch@start+length", with "^" before a note tied from the one
// before and "~" after a note tied to the next.
std::string notes_of(CMeasure* m)
{
    std::string out;
    for (short i = 1; i <= m->total(); i++) {
        const CNote* n = m->get_note_item(i);
        if (!n) continue;
        if (!out.empty()) out += " ";
        out += std::string((n->flags & 0x02) ? "^" : "") + std::to_string(n->pitch) + "@" + std::to_string(n->start) +
            "+" + std::to_string(n->length) + ((n->flags & 0x01) ? "~" : "");
    }
    return out;
}

class OpenedMidiRestrikes : public OpeningMidiScore {
protected:
    // Opens a 4/4 file of one track holding `notes` (ticks of 480 a quarter) and returns the
    // notes written in each measure of its staff.
    std::vector<std::string> open(const std::vector<SmfTrack::Timed>& notes)
    {
        SmfTrack track;
        track.time_sig(0, 4, 2);
        track.notes_at(0, notes);
        write_bytes(folder / "Reprises.mid", smf(1, 480, {track.end()}));
        if (doc != before) destroy_document(doc);  // the file opened before this one
        doc = before;
        std::vector<std::string> measures;
        if (load_midi_document((folder / "Reprises.mid").c_str()) != 1) return measures;
        const Portee* staff = doc->por[doc->sys[1]->por[1]];
        for (short c = 1; c <= staff->tot_mes; c++) measures.push_back(notes_of(doc->mes[staff->mes[c]]));
        return measures;
    }
};

TEST_F(OpenedMidiRestrikes, EachStrokeOfAKeyIsWrittenWhereItWasPlayed)
{
    struct Case {
        const char* what;
        std::vector<SmfTrack::Timed> played;  // start, end, channel, pitch
        std::vector<std::string> written;  // the notes of each measure
    } cases[] = {
        {"a key struck on the downbeat while the note before still sounds",
         {{1440, 2040, 0, 60}, {1920, 2400, 0, 60}},
         {"60@1440+480", "60@0+480"}},
        {"a half note struck again on the downbeat",
         {{1440, 2400, 0, 60}, {1920, 2400, 0, 60}},
         {"60@1440+480", "60@0+480"}},
        {"a sixteenth held over the bar while the one before it is released on the bar",
         {{1680, 1920, 0, 60}, {1800, 2040, 0, 60}},
         {"60@1680+120 60@1800+120~", "^60@0+120"}},
        {"repeated eighths each held a quarter",
         {{1440, 1920, 0, 62}, {1680, 2160, 0, 62}, {1920, 2400, 0, 62}, {2160, 2640, 0, 62}},
         {"62@1440+240 62@1680+240", "62@0+240 62@240+480"}},
        {"a note held over the bar with nothing of its pitch around",
         {{1680, 2160, 0, 64}},
         {"64@1680+240~", "^64@0+240"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got = open(c.played);
        ASSERT_GE(got.size(), c.written.size()) << c.what;
        got.resize(c.written.size());
        EXPECT_EQ(got, c.written) << c.what;
    }
}

// Where each Note On of a track stops sounding as written: at its own Note Off (the earliest
// sounding note of the key takes the first release), or at the next later stroke of its key
// on its channel when that comes first.
TEST(NoteEnds, ANoteEndsAtItsReleaseOrAtTheNextStrokeOfItsKey)
{
    struct Ev {
        int32_t time;
        int status, pitch;
    };
    struct Case {
        const char* what;
        std::vector<Ev> events;  // in time order
        std::vector<short> ends;  // by event index, from 1
    } cases[] = {
        {"released before the next stroke",
         {{0, 0x90, 60}, {240, 0x80, 60}, {480, 0x90, 60}, {720, 0x80, 60}},
         {2, 0, 4, 0}},
        {"struck again before its release",
         {{0, 0x90, 60}, {240, 0x90, 60}, {480, 0x80, 60}, {720, 0x80, 60}},
         {2, 4, 0, 0}},
        {"two strokes at once, then a third",
         {{0, 0x90, 60}, {0, 0x90, 60}, {240, 0x90, 60}, {480, 0x80, 60}, {600, 0x80, 60}, {720, 0x80, 60}},
         {3, 3, 6, 0, 0, 0}},
        {"another channel or pitch does not end it",
         {{0, 0x90, 60}, {120, 0x91, 60}, {240, 0x90, 62}, {480, 0x80, 60}, {500, 0x81, 60}, {520, 0x80, 62}},
         {4, 5, 6, 0, 0, 0}},
        {"never released, struck again", {{0, 0x90, 60}, {240, 0x90, 60}}, {0, 0}},
    };
    for (const Case& c : cases) {
        Piste* track = creer_piste(100);
        Piste& t = *track;
        for (size_t k = 0; k < c.events.size(); k++) {
            MidiEvent& e = t.event[k + 1];
            e.time = c.events[k].time;
            e.buf[0] = (unsigned char)c.events[k].status;
            e.buf[1] = (unsigned char)c.events[k].pitch;
            e.buf[2] = (c.events[k].status & 0xF0) == 0x90 ? 90 : 0;
            e.buf[3] = 0xFF;
        }
        t.tot = (short)c.events.size();
        std::vector<short> partner(c.events.size() + 1, 0);
        // FIFO partners, as the track's own pairing gives them.
        std::vector<std::vector<short>> held(16 * 128);
        std::vector<size_t> first(16 * 128, 0);
        for (short k = 1; k <= t.tot; k++) {
            const size_t key = (size_t)(t.event[k].buf[0] & 0x0F) * 128 + t.event[k].buf[1];
            if ((t.event[k].buf[0] & 0xF0) == 0x90)
                held[key].push_back(k);
            else if (first[key] < held[key].size())
                partner[(size_t)held[key][first[key]++]] = k;
        }
        std::vector<short> got = note_ends(track, partner);
        detruire_piste(track);
        EXPECT_EQ(std::vector<short>(got.begin() + 1, got.end()), c.ends) << c.what;
    }
}

}  // namespace

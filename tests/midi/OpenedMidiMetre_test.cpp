// A MIDI file opened as a composition counts every measure in the beats of its time signature:
// the measures that the file's length adds after the one that carries the signature, and those
// of a staff that a channel adds later, keep its metre. Identical bars are then written and
// beamed identically: a dotted quarter on the second beat of 6/8 stays a dotted quarter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OpeningMidiScore.h"
#include "SmfBuilder.h"
#include "layout/UtilitairesPartition.h"
#include "score/CMeasure.h"
#include "score/CNote.h"
#include "score/ScoreItems.h"

namespace {

// A measure as a reader sees it: each note or rest by its value (3 a quarter, 4 an eighth), a
// dot, a sharp shown before it, a tie to the next; beamed notes between brackets.
std::string written(CMeasure* m)
{
    std::string out;
    short group = 0;
    auto close = [&] {
        if (group) out += " ]";
        group = 0;
    };
    for (short i = 1; i <= m->total(); i++) {
        if (const CRest* r = m->get_rest_item(i)) {
            close();
            out += " r" + std::to_string(r->rythm) + (r->point ? "." : "");
        }
        const CNote* n = m->get_note_item(i);
        if (!n) continue;
        if (n->gid != group) {
            close();
            if (n->gid) out += " [";
            group = n->gid;
        }
        out += std::string(" ") + (n->alt == 4 ? "#" : "") + std::to_string(n->rythm) + (n->point ? "." : "") +
            ((n->flags & 1) ? "~" : "");
    }
    close();
    return out.empty() ? out : out.substr(1);
}

struct Note {
    int pitch, length;
};

class OpenedMidiMetre : public OpeningMidiScore {
protected:
    // Opens a file of one track: the time signature nn/2^dd (and the key of `flats`, when
    // `keyed`) at its start, then `bars` times the notes of `bar`.
    void open(int nn, int dd, bool keyed, int flats, const std::vector<Note>& bar, int bars)
    {
        SmfTrack track;
        track.time_sig(0, nn, dd);
        if (keyed) track.key_sig(0, -flats, 1);
        for (int b = 0; b < bars; b++)
            for (const Note& n : bar) track.note(0, 0, n.pitch, (uint32_t)n.length);
        write_bytes(folder / "Mesures.mid", smf(1, 480, {track.end()}));
        if (doc != before) destroy_document(doc);  // the file opened before this one
        doc = before;
        ASSERT_EQ(load_midi_document((folder / "Mesures.mid").c_str()), 1);
    }
    short columns() const { return doc->por[doc->sys[1]->por[1]]->tot_mes; }
};

TEST_F(OpenedMidiMetre, IdenticalBarsAreWrittenAndBeamedAlike)
{
    struct Case {
        const char* what;
        int nn, dd;
        bool keyed;
        int flats;
        std::vector<Note> bar;
        int bars;
        std::string each_bar;
    };
    const std::vector<Case> cases = {
        {"6/8: a G and an A in dotted quarters", 6, 3, false, 0, {{67, 720}, {69, 720}}, 4, "3. 3."},
        {"6/8 in D minor: the C sharp on the second beat", 6, 3, true, 1, {{74, 720}, {73, 720}}, 3, "3. #3."},
        {"6/8: six eighths in two groups of three",
         6,
         3,
         false,
         0,
         {{67, 240}, {69, 240}, {71, 240}, {72, 240}, {71, 240}, {69, 240}},
         3,
         "[ 4 4 4 ] [ 4 4 4 ]"},
        {"12/8: four dotted quarters", 12, 3, false, 0, {{67, 720}, {69, 720}, {71, 720}, {72, 720}}, 3, "3. 3. 3. 3."},
        {"7/8: seven eighths",
         7,
         3,
         false,
         0,
         {{67, 240}, {69, 240}, {71, 240}, {72, 240}, {71, 240}, {69, 240}, {67, 240}},
         2,
         "4 4 4 4 4 4 4"},
        {"4/4: a quarter, a dotted quarter, an eighth, a quarter",
         4,
         2,
         false,
         0,
         {{67, 480}, {69, 720}, {71, 240}, {72, 480}},
         3,
         "3 3. 4 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(c.nn, c.dd, c.keyed, c.flats, c.bar, c.bars);
        ASSERT_EQ(columns(), c.bars);
        for (short col = 1; col <= columns(); col++) EXPECT_EQ(written(mesure_maitre(doc, col, 1)), c.each_bar) << col;
    }
}

TEST_F(OpenedMidiMetre, EveryMeasureCountsTheBeatsOfTheSignatureInForce)
{
    // Format 0: two bars of 6/8, then 3/4 from the third bar; a second channel (a staff of its
    // own, added when it first plays) comes in with the second bar.
    SmfTrack track;
    track.time_sig(0, 6, 3).note(0, 0, 67, 1440).note(0, 0, 69, 720).note(0, 1, 48, 720);
    track.time_sig(0, 3, 2).note(0, 0, 67, 1440).note(0, 0, 69, 1440);
    write_bytes(folder / "Metres.mid", smf(0, 480, {track.end()}));
    ASSERT_EQ(load_midi_document((folder / "Metres.mid").c_str()), 1);
    ASSERT_EQ(columns(), 4);
    struct Metre {
        short beats, beat;
    };
    const Metre expected[] = {{6, 240}, {6, 240}, {3, 480}, {3, 480}};
    for (short staff = 1; staff <= doc->tot_piste; staff++)
        for (short col = 1; col <= 4; col++) {
            SCOPED_TRACE(testing::Message() << "staff " << staff << ", bar " << col);
            CMeasure* m = mesure_maitre(doc, col, staff);
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(m->tot_beat, expected[col - 1].beats);
            EXPECT_EQ(m->length_beat, expected[col - 1].beat);
            EXPECT_EQ(m->length, (int32_t)m->tot_beat * m->length_beat);
        }
    EXPECT_EQ(doc->tot_piste, 2);
}

}  // namespace

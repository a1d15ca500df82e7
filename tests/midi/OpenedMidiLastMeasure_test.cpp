// A MIDI file's last note, begun just before the closing bar line of its last measure (the end
// of a run of thirty-seconds, a short note closing the piece), is written in that measure: a note
// begun so close to a bar line belongs to the measure after it, and the last one has none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OpeningMidiScore.h"
#include "SmfBuilder.h"
#include "score/CMeasure.h"
#include "score/CNote.h"
#include "score/ScoreItems.h"

namespace opened_midi_last_measure {

// The pitches written in a measure, in the order of its items.
std::vector<int> pitches_of(CMeasure* m)
{
    std::vector<int> out;
    for (short i = 1; i <= m->total(); i++)
        if (const CNote* n = m->get_note_item(i)) out.push_back(n->pitch);
    return out;
}

class OpenedMidiLastMeasure : public OpeningMidiScore {
protected:
    // Opens a 4/4 file of one track holding `notes` and returns the pitches written in each
    // measure of its staff.
    std::vector<std::vector<int>> open(const std::vector<SmfTrack::Timed>& notes)
    {
        SmfTrack track;
        track.time_sig(0, 4, 2);
        track.notes_at(0, notes);
        write_bytes(folder / "Fin.mid", smf(1, 480, {track.end()}));
        if (doc != before) destroy_document(doc);  // the file opened before this one
        doc = before;
        std::vector<std::vector<int>> measures;
        if (load_midi_document((folder / "Fin.mid").c_str()) != 1) return measures;
        const Portee* staff = doc->por[doc->sys[1]->por[1]];
        for (short c = 1; c <= staff->tot_mes; c++) measures.push_back(pitches_of(doc->mes[staff->mes[c]]));
        return measures;
    }
};

TEST_F(OpenedMidiLastMeasure, TheNoteClosingThePieceIsWritten)
{
    // Two measures of quarters; the last quarter leaves room for the closing note.
    const std::vector<SmfTrack::Timed> body = {
        {0, 480, 0, 60},     {480, 960, 0, 62},   {960, 1440, 0, 64},  {1440, 1920, 0, 65},
        {1920, 2400, 0, 67}, {2400, 2880, 0, 69}, {2880, 3360, 0, 71},
    };
    struct Case {
        const char* what;
        SmfTrack::Timed last_two[2];
        std::vector<std::vector<int>> written;
    } cases[] = {
        {"a thirty-second closing the piece",
         {{3360, 3780, 0, 72}, {3780, 3840, 0, 74}},
         {{60, 62, 64, 65}, {67, 69, 71, 72, 74}}},
        {"a short note forty ticks before the end",
         {{3360, 3800, 0, 72}, {3800, 3840, 0, 74}},
         {{60, 62, 64, 65}, {67, 69, 71, 72, 74}}},
        {"an eighth closing the piece",
         {{3360, 3600, 0, 72}, {3600, 3840, 0, 74}},
         {{60, 62, 64, 65}, {67, 69, 71, 72, 74}}},
    };
    for (const Case& c : cases) {
        std::vector<SmfTrack::Timed> notes = body;
        notes.insert(notes.end(), std::begin(c.last_two), std::end(c.last_two));
        EXPECT_EQ(open(notes), c.written) << c.what;
    }
}

// Inside the piece a note begun just before a bar line still opens the measure after it.
TEST_F(OpenedMidiLastMeasure, ANoteJustBeforeABarLineInsideThePieceOpensTheNextMeasure)
{
    EXPECT_EQ(open({{0, 1440, 0, 60}, {1440, 1880, 0, 62}, {1880, 2400, 0, 64}, {2400, 3840, 0, 65}}),
              (std::vector<std::vector<int>>{{60, 62}, {64, 65}}));
}

}  // namespace opened_midi_last_measure

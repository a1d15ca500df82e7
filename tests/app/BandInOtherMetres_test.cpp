// A library score whose band is arranged from a 4/4 style keeps every measure of its band inside
// its measure once some measures take a shorter time signature: arranged afresh, the band of a
// 3/4, 2/4 or 6/8 measure plays the style's measure up to the bar line and no further, so that
// nothing of it sounds over the next measure's pattern or past the end of the score. The
// time-signature tool's change has the band arranged again so: it plays as a fresh arrangement
// of the new measures plays, not the old 4/4 measures moved with their columns.
#include "ShellFixture.h"

#include "app/OpenDocument.h"
#include "app/ViewArrangement.h"
#include "editor/Editeur.h"
#include "layout/ColumnTimes.h"
#include "layout/UtilitairesPartition.h"
#include "score/CTimeSig.h"
#include "score/MusicGlobals.h"
#include "score/Piste.h"
#include "tools/ScoreDispatchTimeSignatures.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

class BandInOtherMetres : public ShellFixture {
protected:
    // The library's "Ode à la joie" (4/4, the style "Pop") opened afresh in the score editor.
    static void open_in_editor()
    {
        if (doc) discard_document();
        // The program names its files in Windows-1252.
        const std::string path =
            std::string(std::getenv("BRINDLECOT_DATA")) + "/Biblioth\xE8que d'origine/Ode \xE0 la joie.bcc";
        ASSERT_EQ(load_document(path.c_str(), DocumentShown::Editor), 1);
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(arranged_from_styles(doc)) << "a band arranged from styles";
    }

    // The column (1-based) of the score that `time` lies in, given the columns' start times;
    // 0 at or past the end of the score.
    static size_t column_of(int32_t time, const std::vector<int32_t>& starts)
    {
        for (size_t c = 1; c < starts.size(); c++)
            if (time < starts[c]) return c;
        return 0;
    }

    // What the band's tracks play outside their measures: "track time" of every note that ends
    // in another measure than it began and of every event at or past the end of the score.
    static std::vector<std::string> band_outside_measures()
    {
        const std::vector<int32_t> starts = column_times(doc);
        std::vector<std::string> found;
        for (short t = 2; t <= doc->tot_piste && t <= doc->tot_ins; t++) {
            const Piste* p = doc->piste[t];
            if (!p || (doc->ins[t].in_roll & 1)) continue;  // a staff that plays its notation
            std::map<int, int32_t> sounding;  // note-on times by channel and key
            for (short i = 1; i <= p->tot; i++) {
                const MidiEvent& e = p->event[i];
                const std::string at = std::to_string(t) + " " + std::to_string(e.time);
                if (column_of(e.time, starts) == 0) found.push_back(at + " past the end");
                const int kind = e.buf[0] & 0xF0, note = (e.buf[0] & 0x0F) * 128 + (e.buf[1] & 0x7F);
                if (kind == 0x90 && e.buf[2] != 0 && e.buf[2] != 0xFF) {
                    sounding[note] = e.time;
                } else if (kind == 0x80 || (kind == 0x90 && e.buf[2] == 0)) {
                    const auto on = sounding.find(note);
                    if (on == sounding.end()) continue;
                    if (column_of(on->second, starts) != column_of(e.time, starts))
                        found.push_back(at + " ends a note begun at " + std::to_string(on->second));
                    sounding.erase(on);
                }
            }
        }
        return found;
    }

    // Every note-on of the band's tracks: "tick pitch", in order (arranged afresh, the band may
    // come on other tracks, its channels taken in another order).
    static std::vector<std::string> band_notes()
    {
        std::vector<std::string> notes;
        for (short t = 2; t <= doc->tot_piste && t <= doc->tot_ins; t++)
            for (short i = 1; doc->piste[t] && !(doc->ins[t].in_roll & 1) && i <= doc->piste[t]->tot; i++) {
                const MidiEvent& e = doc->piste[t]->event[i];
                if ((e.buf[0] & 0xF0) == 0x90 && e.buf[2] != 0)
                    notes.push_back(std::to_string(e.time) + " " + std::to_string(e.buf[1]));
            }
        std::sort(notes.begin(), notes.end());
        return notes;
    }
};

// The metres put on the library score's last measures, shorter than its style's 4/4.
struct Row {
    const char* what;
    short column, upper, lower;
};
const Row kShorterMetres[] = {
    {"3/4 from measure 15 to the end", 15, 3, 4},
    {"2/4 from measure 13 to the end", 13, 2, 4},
    {"6/8 from measure 9 to the end", 9, 6, 8},
};

}  // namespace

TEST_F(BandInOtherMetres, TheBandOfAShorterMeasureStopsAtItsBarLine)
{
    for (const Row& r : kShorterMetres) {
        SCOPED_TRACE(r.what);
        ASSERT_NO_FATAL_FAILURE(open_in_editor());
        EXPECT_EQ(band_outside_measures(), std::vector<std::string>{}) << "as the library arranged it";
        CTimeSig ts;
        ts.upper[1] = r.upper;
        ts.lower[1] = r.lower;
        const std::vector<int32_t> before = column_times(doc);
        poser_temps(ts, r.column, 1, kToTheEnd, false, nullptr);
        maj_duree_mesures();
        tracks_follow_columns(before, nullptr);
        ASSERT_LT(column_times(doc).back(), before.back()) << "the score is shorter";
        ASSERT_EQ(arrange_document(doc, 1, 10000, nullptr, 10000), 1);
        EXPECT_EQ(band_outside_measures(), std::vector<std::string>{});
    }
}

TEST_F(BandInOtherMetres, TheTimeSignatureToolHasTheBandArrangedAgainInTheNewMeasures)
{
    for (const Row& r : kShorterMetres) {
        SCOPED_TRACE(r.what);
        ASSERT_NO_FATAL_FAILURE(open_in_editor());
        CTimeSig ts;
        ts.upper[1] = r.upper;
        ts.lower[1] = r.lower;
        const int32_t end_before = column_times(doc).back();
        // OK in the tool's dialog, "Jusqu'à la fin de la partition".
        apply_time_signature(view, ts, r.column, 1, kToTheEnd, false);
        ASSERT_LT(column_times(doc).back(), end_before) << "the score is shorter";
        EXPECT_EQ(band_outside_measures(), std::vector<std::string>{});
        const std::vector<std::string> played = band_notes();
        ASSERT_EQ(arrange_document(doc, 1, 10000, nullptr, 10000), 1);
        EXPECT_EQ(band_notes(), played) << "the band plays what a fresh arrangement plays";
    }
}
